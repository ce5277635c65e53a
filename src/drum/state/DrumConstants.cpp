/*
 * Defines the fixed texts of a kit bundle as constants. The type and creator codes stand both in
 * the property list and in KitPkgInfo, so a change to one must be made in the other.
 */
#include "drum/state/DrumConstants.h"

namespace DSP::Drum
{
const String KitInfoPlist("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                          "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
                          "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\r\n"
                          "<plist version=\"1.0\">\r\n"
                          "<dict>\r\n"
                          "<key>CFBundleDevelopmentRegion</key>\r\n"
                          "<string>English</string>\r\n"
                          "<key>CFBundleGetInfoString</key>\r\n"
                          "<string>Tamboro Kit File Version 1.0</string>\r\n"
                          "<key>CFBundleInfoDictionaryVersion</key>\r\n"
                          "<string>6.0</string>\r\n"
                          "<key>CFBundlePackageType</key>\r\n"
                          "<string>Tmbr</string>\r\n"
                          "<key>CFBundleSignature</key>\r\n"
                          "<string>Krvn</string>\r\n"
                          "<key>CFBundleVersion</key>\r\n"
                          "<string>1.0</string>\r\n"
                          "</dict>\r\n"
                          "</plist>");

// Four characters each, with no separator or line end, equal to CFBundlePackageType and
// CFBundleSignature above.
const String KitPkgInfo("TmbrKrvn");

// The first literal is wrapped in String because + cannot join two character arrays; the entry
// comes out as IconFile=.folderinfo/TamboroDocument.ico.
const String KitDesktopIni(String("[.ShellClassInfo]\r\n"
                                  "ConfirmFileOp=0\r\n"
                                  "NoSharing=0\r\n"
                                  "IconFile=") +
                           FolderInfoName + "/TamboroDocument.ico\r\nIconIndex=0\r\n");
} // namespace DSP::Drum
