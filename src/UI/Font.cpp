#include "UI/Font.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "UI/PixelBuffer.h"
#include "UI/PixelOps.h"
#include "platform/Fontconfig.h"

namespace UI
{
namespace
{
// This image's FreeType library, made on first use, freed at exit (FreeType keeps no
// process-wide state: each library object stands alone, so each copy of the UI library may
// keep its own).
FT_Library GetLibrary()
{
    struct Library
    {
        FT_Library hLibrary = nullptr;
        Library()
        {
            if (FT_Init_FreeType(&hLibrary) != 0)
                hLibrary = nullptr;
        }
        ~Library()
        {
            if (hLibrary)
                FT_Done_FreeType(hLibrary);
        }
    };
    static Library s_library;
    return s_library.hLibrary;
}

struct FaceFile
{
    std::string strPath;
    int iIndex = 0;
};

// The design names that the skins and the UI ask for, resolved to the faces the product ships
// in its bundles (matched here, before fontconfig is asked), so that text measures and looks
// the same on every machine whatever fonts and aliases the machine or the user configures.
// The shipped faces are not added to fontconfig: in a foreign host the configuration is the
// host's too. Names compare without regard to case.
struct ShippedName
{
    const char* szName;
    const char* szFile;
};
constexpr const char* kShippedSans = "LiberationSans-Regular.ttf";
constexpr const char* kShippedSerif = "LiberationSerif-Regular.ttf";
constexpr const char* kShippedMono = "LiberationMono-Regular.ttf";
// The face for an empty name, a name that is neither here nor installed, and characters the
// requested face lacks.
constexpr const char* kShippedDefault = "DejaVuSans.ttf";
constexpr ShippedName kShippedNames[] = {
    {"Arial", kShippedSans},
    {"Helvetica", kShippedSans},
    {"Helvetica Neue", kShippedSans},
    {"Liberation Sans", kShippedSans},
    {"Times New Roman", kShippedSerif},
    {"Times", kShippedSerif},
    {"Liberation Serif", kShippedSerif},
    {"serif", kShippedSerif},
    {"Courier New", kShippedMono},
    {"Courier", kShippedMono},
    {"Liberation Mono", kShippedMono},
    {"monospace", kShippedMono},
    {"DejaVu Sans", kShippedDefault},
    {"Lucida Grande", kShippedDefault},
    {"sans-serif", kShippedDefault},
    {"sans", kShippedDefault},
};

bool SameName(const std::string& strA, const char* szB)
{
    const size_t uLength = std::char_traits<char>::length(szB);
    if (strA.size() != uLength)
        return false;
    for (size_t i = 0; i < uLength; ++i)
        if (std::tolower(static_cast<unsigned char>(strA[i])) != std::tolower(static_cast<unsigned char>(szB[i])))
            return false;
    return true;
}

// The shipped face of that file name; false when the process has no shipped fonts (a program
// run outside a bundle) or the file is missing.
bool ShippedFace(const char* szFile, FaceFile& out)
{
    const std::string strFolder = Platform::ShippedFontFolder();
    if (strFolder.empty())
        return false;
    std::string strPath = strFolder + szFile;
    std::error_code error;
    if (!std::filesystem::is_regular_file(strPath, error))
        return false;
    out.strPath = std::move(strPath);
    out.iIndex = 0;
    return true;
}

// True when the pattern's family, in any of the names it carries, is the requested name.
bool HasFamily(FcPattern* pMatch, const std::string& strName)
{
    FcChar8* pszFamily = nullptr;
    for (int i = 0; FcPatternGetString(pMatch, FC_FAMILY, i, &pszFamily) == FcResultMatch; ++i)
        if (pszFamily && SameName(strName, reinterpret_cast<const char*>(pszFamily)))
            return true;
    return false;
}

// The face for the name: a shipped one for the design names; else the installed face of that
// very family; else the shipped default face. With uChar, the first face in fontconfig's
// preference order that has that character. Without shipped fonts, fontconfig's answer alone
// (its aliases map design names such as "Arial" onto installed free faces). False when
// nothing fits.
bool MatchFaceUncached(const std::string& strName, char32_t uChar, FaceFile& out)
{
    if (!uChar)
    {
        for (const ShippedName& name : kShippedNames)
            if (SameName(strName, name.szName))
                if (ShippedFace(name.szFile, out))
                    return true;
    }
    // Without the shipped default face (no bundle, or a damaged one) fontconfig decides alone.
    FaceFile shippedDefault;
    const bool bShipped = !uChar && ShippedFace(kShippedDefault, shippedDefault);
    if (bShipped && strName.empty())
    {
        out = shippedDefault;
        return true;
    }
    // Fontconfig is one per process: the platform layer loads it once for every module.
    if (!Platform::InitFontconfig())
        return false;
    FcPattern* pPattern = FcPatternCreate();
    if (!pPattern)
        return false;
    if (!strName.empty())
        FcPatternAddString(pPattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(strName.c_str()));
    FcPatternAddBool(pPattern, FC_SCALABLE, FcTrue);
    FcCharSet* pCharSet = nullptr;
    if (uChar)
    {
        pCharSet = FcCharSetCreate();
        FcCharSetAddChar(pCharSet, FcChar32(uChar));
        FcPatternAddCharSet(pPattern, FC_CHARSET, pCharSet);
    }
    FcConfigSubstitute(nullptr, pPattern, FcMatchPattern);
    FcDefaultSubstitute(pPattern);
    bool bFound = false;
    FcResult result = FcResultNoMatch;
    if (!uChar)
    {
        if (FcPattern* pMatch = FcFontMatch(nullptr, pPattern, &result))
        {
            FcChar8* pszFile = nullptr;
            if ((!bShipped || HasFamily(pMatch, strName)) &&
                FcPatternGetString(pMatch, FC_FILE, 0, &pszFile) == FcResultMatch && pszFile)
            {
                out.strPath = reinterpret_cast<const char*>(pszFile);
                int iIndex = 0;
                FcPatternGetInteger(pMatch, FC_INDEX, 0, &iIndex);
                out.iIndex = iIndex;
                bFound = true;
            }
            FcPatternDestroy(pMatch);
        }
    }
    else if (FcFontSet* pSet = FcFontSort(nullptr, pPattern, FcTrue, nullptr, &result))
    {
        for (int i = 0; i < pSet->nfont && !bFound; ++i)
        {
            FcCharSet* pHas = nullptr;
            FcChar8* pszFile = nullptr;
            if (FcPatternGetCharSet(pSet->fonts[i], FC_CHARSET, 0, &pHas) != FcResultMatch ||
                !FcCharSetHasChar(pHas, FcChar32(uChar)) ||
                FcPatternGetString(pSet->fonts[i], FC_FILE, 0, &pszFile) != FcResultMatch || !pszFile)
                continue;
            out.strPath = reinterpret_cast<const char*>(pszFile);
            int iIndex = 0;
            FcPatternGetInteger(pSet->fonts[i], FC_INDEX, 0, &iIndex);
            out.iIndex = iIndex;
            bFound = true;
        }
        FcFontSetDestroy(pSet);
    }
    if (pCharSet)
        FcCharSetDestroy(pCharSet);
    FcPatternDestroy(pPattern);
    if (!bFound && bShipped)
    {
        out = shippedDefault;
        return true;
    }
    return bFound;
}

// Matches are remembered for the process: fontconfig's answer does not change while it runs,
// and every frame's default font asks the same question.
bool MatchFace(const std::string& strName, char32_t uChar, FaceFile& out)
{
    static std::map<std::pair<std::string, char32_t>, std::optional<FaceFile>> s_matches;
    const auto key = std::make_pair(uChar ? std::string() : strName, uChar);
    auto it = s_matches.find(key);
    if (it == s_matches.end())
    {
        FaceFile file;
        it = s_matches
                 .emplace(key, MatchFaceUncached(strName, uChar, file) ? std::optional<FaceFile>(file) : std::nullopt)
                 .first;
    }
    if (!it->second)
        return false;
    out = *it->second;
    return true;
}

// Text that is not valid UTF-8 (a file name in Latin-1, say): each well-formed UTF-8 sequence
// is its code point and every other byte is read as Latin-1, so that such a name still shows.
std::u32string DecodeLenient(const String& strText)
{
    std::u32string result;
    const auto* p = reinterpret_cast<const unsigned char*>(strText.GetCString());
    while (*p)
    {
        const unsigned char b = *p;
        const int nFollow = b >= 0xF0 && b <= 0xF4 ? 3 : b >= 0xE0 && b <= 0xEF ? 2 : b >= 0xC2 && b <= 0xDF ? 1 : 0;
        char32_t c = b;
        int n = 0;
        if (b >= 0xC2 && nFollow > 0)
        {
            c = b & (0x3F >> nFollow);
            while (n < nFollow && (p[n + 1] & 0xC0) == 0x80)
            {
                c = (c << 6) | (p[n + 1] & 0x3F);
                ++n;
            }
            const char32_t lowest = nFollow == 1 ? 0x80 : nFollow == 2 ? 0x800 : 0x10000;
            if (n < nFollow || c < lowest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            {
                c = b; // not a whole sequence: the lead byte alone, as Latin-1
                n = 0;
            }
        }
        result.push_back(c);
        p += 1 + n;
    }
    return result;
}

// UTF-8 text as code points, through the system's UTF-16 conversion; empty when the text is
// empty. Bytes that are not UTF-8 are read leniently rather than dropping the whole text.
std::u32string DecodeText(const String& strText)
{
    std::u32string result;
    if (strText.IsEmpty())
        return result;
    const SharedArray<uint16_t> units = strText.ToUnicode(String::UTF8);
    const uint16_t* p = units.Get();
    if (!p)
        return DecodeLenient(strText);
    for (; *p; ++p)
    {
        char32_t c = *p;
        if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF)
        {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        }
        result.push_back(c);
    }
    return result;
}

int32_t MetricPixels(FT_Pos v26_6) noexcept
{
    const double d = std::ceil(double(v26_6) / 64.0);
    return d < 0.0 || d > 2000.0 ? 0 : int32_t(d);
}
} // namespace

// The FreeType side of a font: its faces (the matched one first, fallbacks as characters
// need them) and the glyph cache.
struct Font::Engine
{
    struct Glyph
    {
        int32_t iLeft = 0; // bitmap's left edge relative to the pen
        int32_t iTop = 0;  // bitmap's top row above the baseline
        int32_t iWidth = 0;
        int32_t iRows = 0;
        FT_Pos advance = 0;            // 26.6 pixels
        std::vector<uint8_t> coverage; // iWidth x iRows, 0 none .. 255 full
    };
    struct Placed
    {
        const Glyph* pGlyph;
        int32_t x; // pen position in whole pixels from the text's origin
    };
    struct Layout
    {
        std::vector<Placed> glyphs;
        bool bHasInk = false;
        int32_t iInkLeft = 0;  // inclusive
        int32_t iInkRight = 0; // exclusive
        int32_t iAdvance = 0;
    };

    std::vector<FT_Face> faces;
    std::vector<FaceFile> files;
    std::unordered_map<char32_t, std::pair<uint32_t, FT_UInt>> fallbacks;
    std::unordered_map<uint64_t, Glyph> glyphs;
    float fSize;
    bool bAntialiased;
    Layout layout; // reused between calls

    Engine(const FontSpec& spec) : fSize(spec.fSize), bAntialiased(spec.iMode == 1)
    {
        FaceFile file;
        const std::string strName(spec.strFace.GetCString());
        if (MatchFace(strName, 0, file) || MatchFace(std::string(), 0, file))
            AddFace(file);
    }

    ~Engine()
    {
        for (FT_Face face : faces)
            FT_Done_Face(face);
    }

    // The index of the face loaded from that file, loading it when new; -1 on failure.
    int32_t AddFace(const FaceFile& file)
    {
        for (size_t i = 0; i < files.size(); ++i)
            if (files[i].strPath == file.strPath && files[i].iIndex == file.iIndex)
                return int32_t(i);
        FT_Library hLibrary = GetLibrary();
        FT_Face face = nullptr;
        if (!hLibrary || FT_New_Face(hLibrary, file.strPath.c_str(), file.iIndex, &face) != 0)
            return -1;
        const float fPoints = fSize > 0.0f && fSize < 2000.0f ? fSize : 12.0f;
        if (FT_Set_Char_Size(face, 0, FT_F26Dot6(fPoints * 64.0f), 72, 72) != 0)
        {
            FT_Done_Face(face);
            return -1;
        }
        faces.push_back(face);
        files.push_back(file);
        return int32_t(faces.size() - 1);
    }

    // The face and glyph that show the character: the main face's, else a fallback face's,
    // else the main face's missing-glyph box.
    std::pair<uint32_t, FT_UInt> Resolve(char32_t c)
    {
        if (FT_UInt uGlyph = FT_Get_Char_Index(faces[0], FT_ULong(c)))
            return {0, uGlyph};
        if (auto it = fallbacks.find(c); it != fallbacks.end())
            return it->second;
        std::pair<uint32_t, FT_UInt> found{0, 0};
        FaceFile file;
        // The shipped default face first: the same fallback on every machine where it has the
        // character.
        if (ShippedFace(kShippedDefault, file))
        {
            const int32_t iFace = AddFace(file);
            if (iFace >= 0)
                if (FT_UInt uGlyph = FT_Get_Char_Index(faces[size_t(iFace)], FT_ULong(c)))
                    found = {uint32_t(iFace), uGlyph};
        }
        if (!found.second && MatchFace(std::string(), c, file))
        {
            const int32_t iFace = AddFace(file);
            if (iFace >= 0)
                if (FT_UInt uGlyph = FT_Get_Char_Index(faces[size_t(iFace)], FT_ULong(c)))
                    found = {uint32_t(iFace), uGlyph};
        }
        fallbacks.emplace(c, found);
        return found;
    }

    const Glyph& GetGlyph(uint32_t uFace, FT_UInt uGlyph)
    {
        const uint64_t uKey = uint64_t(uFace) << 32 | uGlyph;
        if (auto it = glyphs.find(uKey); it != glyphs.end())
            return it->second;
        Glyph& g = glyphs[uKey];
        FT_Face face = faces[uFace];
        const FT_Int32 loadFlags = bAntialiased ? FT_LOAD_TARGET_LIGHT : FT_LOAD_TARGET_MONO;
        if (FT_Load_Glyph(face, uGlyph, loadFlags) != 0 ||
            FT_Render_Glyph(face->glyph, bAntialiased ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0)
            return g;
        const FT_GlyphSlot slot = face->glyph;
        // Fractional positions advance by the unhinted width; whole-pixel ones by the hinted.
        g.advance = bAntialiased ? FT_Pos(slot->linearHoriAdvance >> 10) : slot->advance.x;
        const FT_Bitmap& bitmap = slot->bitmap;
        g.iLeft = slot->bitmap_left;
        g.iTop = slot->bitmap_top;
        g.iWidth = int32_t(bitmap.width);
        g.iRows = int32_t(bitmap.rows);
        g.coverage.assign(size_t(g.iWidth) * size_t(g.iRows), 0);
        for (int32_t y = 0; y < g.iRows; ++y)
        {
            const uint8_t* pRow = bitmap.buffer + ptrdiff_t(y) * bitmap.pitch;
            uint8_t* pOut = g.coverage.data() + size_t(y) * size_t(g.iWidth);
            for (int32_t x = 0; x < g.iWidth; ++x)
            {
                if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                    pOut[x] = (pRow[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
                else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
                    pOut[x] =
                        uint8_t(bitmap.num_grays == 256 ? pRow[x] : pRow[x] * 255 / std::max(1, bitmap.num_grays - 1));
            }
        }
        return g;
    }

    // Places the glyphs of the text on one line, pen starting at 0.
    const Layout& LayOut(const std::u32string& text)
    {
        layout = Layout();
        FT_Pos pen = 0;
        uint32_t uPrevFace = 0;
        FT_UInt uPrevGlyph = 0;
        for (char32_t c : text)
        {
            const auto [uFace, uGlyph] = Resolve(c);
            FT_Face face = faces[uFace];
            if (uPrevGlyph && uFace == uPrevFace && FT_HAS_KERNING(face))
            {
                FT_Vector kern{0, 0};
                if (FT_Get_Kerning(face, uPrevGlyph, uGlyph, bAntialiased ? FT_KERNING_UNFITTED : FT_KERNING_DEFAULT,
                                   &kern) == 0)
                    pen += kern.x;
            }
            const Glyph& g = GetGlyph(uFace, uGlyph);
            const int32_t x = int32_t((pen + 32) >> 6);
            layout.glyphs.push_back(Placed{&g, x});
            if (g.iWidth > 0 && g.iRows > 0)
            {
                const int32_t iLeft = x + g.iLeft;
                const int32_t iRight = iLeft + g.iWidth;
                if (!layout.bHasInk)
                {
                    layout.iInkLeft = iLeft;
                    layout.iInkRight = iRight;
                    layout.bHasInk = true;
                }
                else
                {
                    layout.iInkLeft = std::min(layout.iInkLeft, iLeft);
                    layout.iInkRight = std::max(layout.iInkRight, iRight);
                }
            }
            pen += g.advance;
            uPrevFace = uFace;
            uPrevGlyph = uGlyph;
        }
        layout.iAdvance = int32_t((pen + 32) >> 6);
        if (!layout.bHasInk)
        {
            layout.iInkLeft = 0;
            layout.iInkRight = layout.iAdvance;
        }
        return layout;
    }
};

Font::Font(const FontSpec& spec) : m_spec(spec), m_pEngine(std::make_unique<Engine>(spec))
{
    if (!m_pEngine->faces.empty())
    {
        const FT_Size_Metrics& metrics = m_pEngine->faces[0]->size->metrics;
        m_iAscent = MetricPixels(metrics.ascender);
        m_iDescent = MetricPixels(-metrics.descender);
    }
}

Font::~Font() = default;

String Font::GetFaceFile() const
{
    return m_pEngine->files.empty() ? String() : String(m_pEngine->files[0].strPath.c_str());
}

size_t Font::GetCachedGlyphCount() const noexcept
{
    return m_pEngine->glyphs.size();
}

int32_t Font::Measure(const String& strText, int32_t* pLeftOffset)
{
    if (pLeftOffset)
        *pLeftOffset = 0;
    const std::u32string text = DecodeText(strText);
    if (text.empty())
        return 0;
    if (m_pEngine->faces.empty())
        return 10;
    const Engine::Layout& layout = m_pEngine->LayOut(text);
    if (pLeftOffset)
        *pLeftOffset = -layout.iInkLeft;
    return layout.iInkRight - layout.iInkLeft + 2;
}

void Font::DrawText(const Point& topLeft, const String& strText, Color colour, uint8_t uTransparency, const Rect& clip,
                    PixelBuffer* pTarget)
{
    if (!pTarget || !pTarget->GetData())
        return;
    int32_t iLeftOffset = 0;
    const int32_t iWidth = Measure(strText, &iLeftOffset);
    if (iWidth < 1 || m_pEngine->faces.empty())
        return;
    const Rect box(topLeft, Size(iWidth, GetLineHeight()));
    const Rect area = Rect::Intersect(Rect::Intersect(box, clip), Rect(Point(0, 0), pTarget->GetSize()));
    if (area.Width() <= 0 || area.Height() <= 0)
        return;
    uint32_t* pPixels = pTarget->GetData();
    const int32_t iStride = pTarget->GetStride();
    const uint32_t uSource = colour & 0x00FFFFFFu;
    const uint32_t uOpacity = 255u - uTransparency;
    const Point pen(topLeft.x + iLeftOffset, topLeft.y + m_iAscent);
    // Measure left the layout of this very text in the engine.
    for (const Engine::Placed& placed : m_pEngine->layout.glyphs)
    {
        const Engine::Glyph& g = *placed.pGlyph;
        const Rect glyphRect(Point(pen.x + placed.x + g.iLeft, pen.y - g.iTop), Size(g.iWidth, g.iRows));
        const Rect visible = Rect::Intersect(glyphRect, area);
        if (visible.Width() <= 0 || visible.Height() <= 0 || uOpacity == 0)
            continue;
        for (int32_t y = visible.top; y <= visible.bottom; ++y)
        {
            const uint8_t* pCoverage = g.coverage.data() + size_t(y - glyphRect.top) * size_t(g.iWidth) +
                                       size_t(visible.left - glyphRect.left);
            uint32_t* pRow = pPixels + int64_t(y) * iStride + visible.left;
            for (int32_t x = 0; x < visible.Width(); ++x)
            {
                const uint32_t uAlpha = (pCoverage[x] * uOpacity + 127) / 255;
                if (uAlpha)
                    BlendPixel(pRow[x], uSource, 255 - uAlpha);
            }
        }
    }
    // The drawn area comes out opaque, ink or not.
    for (int32_t y = area.top; y <= area.bottom; ++y)
    {
        uint32_t* pRow = pPixels + int64_t(y) * iStride;
        for (int32_t x = area.left; x <= area.right; ++x)
            pRow[x] &= 0x00FFFFFFu;
    }
}
} // namespace UI
