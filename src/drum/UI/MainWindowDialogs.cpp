// The file, sample, kit and bounce dialogs of the drum main window.
// Placeholders until the dialogs are built: every question is answered "no" (the drum
// state starts its answers as "no").
#include "drum/UI/MainWindow.h"

namespace UI
{
void MainWindow::slotBrowseFile(FilePath&, bool, const String&, const String&, const String&, const String&,
                                const String&, const String&)
{
}

void MainWindow::slotReassignSample(FilePath&, bool, const String&, const String&, const String&, const String&,
                                    const String&, const String&)
{
}

void MainWindow::slotAddSample(FilePath&, bool, const String&, const String&, const String&, const String&,
                               const String&, const String&)
{
}

void MainWindow::slotBrowseProjectSaveAs(FilePath&, const String&, const String&, const String&, const String&,
                                         const String&, bool&, const String&)
{
}

void MainWindow::slotBrowseProjectOpen(FilePath&, const String&, const String&, const String&, const String&,
                                       const String&)
{
}

void MainWindow::slotBrowseBounce(bool, FilePath&, bool&, DSP::Drum::BounceType&, const String&) {}
} // namespace UI
