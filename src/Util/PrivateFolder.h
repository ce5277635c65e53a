#pragma once

#include "Util/FolderPath.h"
#include "Util/String.h"

// A folder of one user's own inside a folder that every user shares (the temporary folder):
// made with mode 0700 where nothing has its name, and taken where something has only when it is
// a real folder (not a link) that belongs to this user and that no other user may enter (no
// permission for the group or others). What lies in it then can be neither planted, replaced
// nor read by another user, so that a file in it may have a name others can guess: a dragged
// pattern's, whose name the drop target shows. The folder's name holds the user's number, so
// that users who share the parent never meet at it. Nothing is cached: every use checks again.
// Any thread but the audio thread.
namespace Util
{
// "<strBase>-<the effective user's number>/" inside parent. Nothing is made or checked.
FolderPath PrivateFolderIn(const FolderPath& parent, const String& strBase);

// Makes the folder ready as described above: true when it is the user's private folder now.
// False when it is not, with the reason in strWhy, worded to follow "its folder "
// ("belongs to another user", "is a link", "cannot be made (Permission denied)").
bool MakePrivateFolder(const FolderPath& folder, String& strWhy);
} // namespace Util
