#pragma once

#include "UI/Color.h"
#include "UI/Image.h"
#include "UI/Point.h"
#include "UI/Rect.h"
#include "UI/Size.h"
#include "Util/FolderPath.h"
#include "Util/String.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class TiXmlElement;

namespace Util
{
class ZipReader;
}

namespace UI
{
// One skin of the drum editor: every image, colour, rectangle, position and number the
// drum UI draws with, looked up by key.
//
// A skin is either an archive, a file whose name ends in ".tamboroskin" in any case (a zip
// holding "skin.xml" and PNG images), or a loose "skin.xml" with its images in its folder.
// The constructor reads the description into eight typed tables; keys are the entries'
// names lowered in A-Z, so look-ups ignore letter case. Each image file is decoded once, on
// its first GetImage, and the skin keeps the picture for every later request: the channel
// view asks for the same couple of dozen images once per strip, and a kit of 128 strips
// would otherwise inflate and decode each of them 128 times. The cache lives and dies with
// the skin, so choosing another skin (which builds a new Skin) starts from its own files.
// The archive is read once and kept in memory; nothing is ever extracted to disk.
//
// Every failure, of loading and of a look-up, throws UI::Exception::InvalidSkin with the
// message users see. One thread at a time, without a lock: the skin belongs to one drum main
// window, whose views and panels look images up while they are built and in slots of the UI
// thread; the built-in skin may be made and its pictures decoded ahead on a thread of its own
// (SkinPreparation), which hands it over to the UI thread when that thread has joined it.
class Skin
{
public:
    // The archive is read only up to the first size; the description (loose or in the
    // archive), every entry inflated from the archive and a loose image up to the second, so
    // a huge file or a zip bomb fails instead of taking the memory.
    static constexpr uint64_t kMaxArchiveSize = 100000000;
    static constexpr uint32_t kMaxEntrySize = 32u * 1024u * 1024u;
    // What an archive may cost at all, whatever its views ask for and however its files are
    // packed: at most this many entries (listing and looking up cost a little for each), whose
    // uncompressed sizes add up to at most the second figure (every byte the skin could ever
    // inflate). A skin beyond either is refused at once with a message that says which. The
    // built-in skin holds about 70 entries and 60 KB.
    static constexpr uint32_t kMaxArchiveEntries = 4096;
    static constexpr uint64_t kMaxArchiveContent = 64u * 1024u * 1024u;
    // The pixels of all the pictures one skin decodes together (64 MB of them): a picture
    // that would take the skin beyond them is refused with its look-up. The built-in skin's
    // pictures hold about 230,000.
    static constexpr uint64_t kMaxPicturePixels = 16000000;

    // The resource name of the built-in skin in the embedded resource archive.
    static String GetDefaultResourceName();

    // Loads the skin. With bFromResources the path is a resource name of the process's
    // resource archive; a built-in skin the archive does not hold gives an empty skin
    // without an error (every look-up then fails). Throws InvalidSkin on every failure.
    Skin(const String& strPath, bool bFromResources);
    ~Skin();
    Skin(const Skin&) = delete;
    Skin& operator=(const Skin&) = delete;

    // The skin's display name: the archive's file name without ".tamboroskin", or the name
    // of a loose skin's folder.
    const String& GetName() const { return m_strName; }
    bool IsFromResources() const { return m_bFromResources; }

    // Typed look-ups: the value of the last entry of that type and key, or InvalidSkin
    // ("Can't find float '%1'" ...) naming the key as passed.
    float GetFloat(const String& strKey) const;
    int32_t GetInt(const String& strKey) const;
    // A<<24 | R<<16 | G<<8 | B; A is 0 where the entry gave none.
    Color GetColor(const String& strKey) const;
    Size GetSize(const String& strKey) const;
    Point GetPoint(const String& strKey) const;
    // Inclusive edges {left, right, top, bottom}.
    Rect GetRect(const String& strKey) const;
    String GetString(const String& strKey) const;

    // The image of the key's Image entry, or of the file named after the key; ".png" is
    // appended to a file name without a dot. The first request for a file decodes it; every
    // later one, under any key that names the same file, returns a handle to that same
    // picture. Handles share their pixels (Image has no copy-on-write), so a caller that wants
    // a changed picture makes its own (Image::Copy, Colorize, ...) and never writes into this
    // one. A failed look-up caches nothing.
    Image GetImage(const String& strKey) const;
    // Whether the archive or folder holds the file key + ".png" (Image entries do not
    // count). Never throws.
    bool ImageExists(const String& strKey) const;
    // Whether the archive or folder holds the file that GetImage reads for the key (the Image
    // entry's file, else the file named after the key), whether or not it can be read and
    // decoded. Never throws.
    bool HoldsImageFile(const String& strKey) const;

    // The image files of an archive skin that no look-up has decoded yet (every ".png" entry
    // whose header announces a picture, within a budget of pixels), for decoding them together
    // ahead of the look-ups: their cache keys and bytes. Only the header of an entry passed
    // over is inflated. Empty for a skin in a folder.
    struct UndecodedImages
    {
        std::vector<String> keys;
        std::vector<std::vector<uint8_t>> files;
    };
    UndecodedImages ReadUndecodedImages() const;
    // Pictures decoded ahead for the keys: the first GetImage of such a file takes its picture
    // as its own decoding of the file (counted as decoded), so that results and counts are
    // those of decoding on demand. An empty picture is dropped, and GetImage then decodes the
    // file and reports its failure as always.
    void AdoptDecodedImages(const std::vector<String>& keys, std::vector<Image> images) const;

    // How GetImage has been served since the skin was loaded: files decoded, and requests
    // answered from an earlier decoding.
    struct ImageCacheStats
    {
        uint32_t uDecoded = 0;
        uint32_t uShared = 0;
    };
    ImageCacheStats GetImageCacheStats() const noexcept { return m_imageCacheStats; }

    // A colour channel as "R", "G", "B" and "A" give it: a real from 0.0 to 1.0 when the
    // text holds "." or ",", hexadecimal after "0x", else decimal; 0 to 255.
    static bool ParseColorChannel(const String& strText, uint8_t& uChannel);

private:
    void LoadArchive(const String& strPath, bool bFromResources, std::vector<uint8_t>& description);
    void LoadLooseDescription(const String& strPath, std::vector<uint8_t>& description);
    void ParseDescription(const std::vector<uint8_t>& description);

    void ReadImage(const TiXmlElement& element);
    void ReadRect(const TiXmlElement& element);
    void ReadPoint(const TiXmlElement& element);
    void ReadSize(const TiXmlElement& element);
    void ReadColor(const TiXmlElement& element);
    void ReadInt(const TiXmlElement& element);
    void ReadFloat(const TiXmlElement& element);
    void ReadString(const TiXmlElement& element);

    // The file GetImage reads for the key: its Image entry's file, else the key; ".png" is
    // appended to a name without a dot.
    String ImageFileName(const String& strKey) const;
    // The bytes of an image file of the archive or folder; false when it cannot be read.
    bool ReadImageFile(const String& strFileName, std::vector<uint8_t>& data) const;
    // The cache's key for an image file: archive entries match without regard to letter
    // case, a loose skin's files by their exact name.
    String ImageCacheKey(const String& strFileName) const;

    std::vector<uint8_t> m_archive;
    std::unique_ptr<Util::ZipReader> m_pZip;
    FolderPath m_folder;

    std::map<String, String> m_images;
    std::map<String, Rect> m_rects;
    std::map<String, Point> m_points;
    std::map<String, Size> m_sizes;
    std::map<String, Color> m_colors;
    std::map<String, int32_t> m_ints;
    std::map<String, float> m_floats;
    std::map<String, String> m_strings;

    // Decoded pictures by ImageCacheKey; filled by GetImage, which is const for its callers.
    mutable std::map<String, Image> m_imageCache;
    mutable ImageCacheStats m_imageCacheStats;
    // The pixels of the pictures in the cache, against kMaxPicturePixels.
    mutable uint64_t m_uCachedPixels = 0;
    // Pictures decoded ahead (AdoptDecodedImages) that no look-up has asked for yet.
    mutable std::map<String, Image> m_decodedAhead;

    String m_strName;
    bool m_bFromResources = false;
    bool m_bArchive = false;
};
} // namespace UI
