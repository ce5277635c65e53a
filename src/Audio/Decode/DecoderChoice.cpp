/*
 * Picks a decoder by testing a file's first bytes, then the MP3 probe, then the extension.
 * Detection reports through its out-parameters, and creation switches on the type left there. A
 * file error while the first bytes are read ends detection at once, without a look at the
 * extension.
 */
#include "Audio/Decode/DecoderChoice.h"

#include "Audio/Decode/AIFF/Decoder_aiff.h"
#include "Audio/Decode/MP3/Decoder_mp3.h"
#include "Audio/Decode/WAV/Decoder_wav.h"
#include "Util/Exception/FileIO.h"
#include "Util/File.h"

#include <algorithm>
#include <vector>

namespace Audio::Decode
{
bool DetectFileType(const FilePath& file, bool& bCompressed, uint32_t& uType, bool bUseExtension)
{
    bCompressed = false;
    uType = kTypeNone;

    std::vector<uint8_t> head;
    try
    {
        Util::File probe(file);
        probe.Open(Util::File::kOpenRead);
        const checked_uint64 size = probe.GetSize();
        if (!size.bValid)
        {
            probe.Close();
            return false;
        }
        if (size.uValue < 12)
            return false;
        // A 100-byte file gives a 100-byte buffer, so the read asks for no more than the size
        // reported.
        head.resize(size_t(std::min<uint64_t>(size.uValue, 2048)));
        probe.Read(head);
        probe.Close();
    }
    catch (const Util::Exception::FileIO&)
    {
        return false;
    }

    if (WAV::Decoder::IsWaveData(head))
    {
        uType = kTypeWAV;
        return true;
    }
    if (AIFF::Decoder::IsAiffData(head))
    {
        uType = kTypeAIFF;
        return true;
    }
    // The probe opens the file again by path, so it waits until the checks on bytes in memory
    // fail.
    if (MP3::Decoder::IsMp3File(file))
    {
        bCompressed = true;
        uType = kTypeMP3;
        return true;
    }
    if (bUseExtension)
    {
        const String strExtension = file.GetExtension().ToLower();
        if (strExtension == "wav" || strExtension == "bwf")
        {
            uType = kTypeWAV;
            return true;
        }
        // An AIFF-C file can get its type here, as the content check wants "AIFF" at byte 8.
        if (strExtension == "aif" || strExtension == "aiff")
        {
            uType = kTypeAIFF;
            return true;
        }
    }
    return false;
}

SharedPtr<Stream> CreateDecoder(const FilePath& file)
{
    bool bCompressed = false;
    uint32_t uType = kTypeNone;
    // The result can be dropped: on failure uType is still kTypeNone, which gives the empty
    // pointer.
    DetectFileType(file, bCompressed, uType, true);
    switch (uType)
    {
    case kTypeWAV:
        return SharedPtr<Stream>(new WAV::Decoder(file));
    case kTypeAIFF:
        return SharedPtr<Stream>(new AIFF::Decoder(file));
    case kTypeMP3:
        return SharedPtr<Stream>(new MP3::Decoder(file));
    default:
        return SharedPtr<Stream>(nullptr);
    }
}
} // namespace Audio::Decode
