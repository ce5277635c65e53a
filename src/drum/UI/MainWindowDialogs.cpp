// The file, sample, kit and bounce dialogs and the about boxes of the drum main window.
// Placeholders until the dialogs are built: every question is answered "no" (the drum
// state starts its answers as "no").
#include "drum/UI/MainWindow.h"

namespace UI
{
void MainWindow::slotShowAboutBox() {}

void MainWindow::slotShowAboutSkinBox() {}
} // namespace UI
