#pragma once

#include "Util/String.h"

// Text-level steps behind FilePath and FolderPath. They take and return texts and never
// touch the disk; only MakeAbsolutePath reads process state (HOME and the current folder).
namespace Util
{
// True when the text is not empty and does not begin with '/' or '\'.
bool IsRelativePath(const String& strPath);

// "~" and texts beginning "~/" or "~\" start at $HOME ("/" when unset); other relative
// texts are joined to the current folder ("/" when it cannot be read); absolute texts are
// returned unchanged. The flag has no effect.
String MakeAbsolutePath(const String& strPath, bool bFlag = false);

// The other way, for showing a path to the user: a text inside $HOME begins "~" instead
// ("/h/a/" gives "~/a/", "/h" gives "~"); other texts, and every text while HOME is unset or
// the root, are returned unchanged.
String AbbreviateHomePath(const String& strPath);

// Backslashes read as slashes, trailing slashes dropped (a text of only slashes gives "/"),
// runs of slashes collapsed (a leading "//" is kept), ".." pieces resolved against the piece
// before them; "." pieces stay. A ".." right after the root stays at the root: "/../c" gives
// "/c". The empty text gives the empty text.
String NormalizePath(const String& strPath);

// The normal form followed by exactly one '/'; the empty text gives "/".
String NormalizeFolderPath(const String& strPath);

// The text before the last separator, trailing separators ignored: "/a/b.wav" gives "/a",
// "/b" gives "/", a text without separator gives "." ("D:/" for "D:x").
String GetPathFolderPart(const String& strPath);

// The text after the last separator, trailing separators ignored: "/a/b/" gives "b".
String GetPathNamePart(const String& strPath);

// The text with every '\' replaced by '/'.
String PathWithSlashes(const String& strPath);

// True for the empty text and for texts made only of white space.
bool IsBlankPathText(const String& strPath);

// Orders two stored path texts by their folder forms with 'A' to 'Z' lowered: below,
// equal or above 0 as strcmp does. Other bytes, non-ASCII letters included, keep their case.
int ComparePaths(const String& strLeft, const String& strRight);

// The text after the last '.', or the empty text when the name holds none.
String GetNameExtension(const String& strName);

// The text before the last '.', or the whole name when it holds none.
String StripNameExtension(const String& strName);
} // namespace Util
