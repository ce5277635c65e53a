#pragma once

// Kit files read and written by an outside program: python3's struct module holds the one
// description of the kit stream (big-endian values, UTF-16 texts) that every test uses, to read
// what the program saved, to rewrite fields of a kit in place (a tempo, a pitch, a choke group,
// a bit depth) and to write a kit of its own, without going through the program it tests.

#include "ProgramDriver.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace E2E
{
// The kit stream in python: read_kit() reads the bytes b into the header and the channels (as
// dicts), kit_bytes() writes them back; texts keep bytes that are no UTF-8 as the program
// stores them (lone surrogates), raw() gives a text's bytes as a file system takes them.
inline constexpr const char* kPythonKitLayout = R"(
def read_kit():
    at = 0
    def take(fmt):
        nonlocal at
        v = struct.unpack_from('>' + fmt, b, at)
        at += struct.calcsize('>' + fmt)
        return v
    def text():
        nonlocal at
        n = take('I')[0]
        s = b[at:at + 2 * n].decode('utf-16-be', 'surrogatepass')
        at += 2 * n
        return s
    kit = dict(zip(['version', 'tempo', 'count', 'swing', 'pattern', 'slave'], take('ffIIhH')))
    kit['song'] = list(take('1000h'))
    kit['songlength'], kit['songmode'] = take('hh')
    channels = []
    for c in range(kit['count']):
        channel = {'path': text(), 'name': text()}
        channel.update(zip(['volume', 'pan', 'mute', 'solo', 'note', 'choke'], take('ffBBBI')))
        channel['steps'] = list(take('6400I'))
        channel.update(zip(['pitch', 'decay', 'highpass', 'lowpass', 'bits', 'bus'], take('ifffiB')))
        channels.append(channel)
    kit['rest'] = b[at:]
    return kit, channels
def new_kit():
    return {'version': 1.625, 'tempo': 120.0, 'swing': 0, 'pattern': 0, 'slave': 0, 'song': [0] + [-1] * 999,
            'songlength': 1, 'songmode': 0, 'rest': b''}
def new_channel(path, note):
    return {'path': path, 'name': '', 'volume': 0.8, 'pan': 0.0, 'mute': 0, 'solo': 0, 'note': note, 'choke': 0,
            'steps': [127 << 16 | s % 64 for s in range(6400)], 'pitch': 0, 'decay': 1.0, 'highpass': 20.0,
            'lowpass': 19000.0, 'bits': 0, 'bus': 0}
def kit_bytes(kit, channels):
    def text(s):
        u = s.encode('utf-16-be', 'surrogatepass')
        return struct.pack('>I', len(u) // 2) + u
    out = struct.pack('>ffIIhH', kit['version'], kit['tempo'], len(channels), kit['swing'], kit['pattern'],
                      kit['slave'])
    out += struct.pack('>1000h', *kit['song']) + struct.pack('>hh', kit['songlength'], kit['songmode'])
    for c in channels:
        out += text(c['path']) + text(c['name'])
        out += struct.pack('>ffBBBI', c['volume'], c['pan'], c['mute'], c['solo'], c['note'], c['choke'])
        out += struct.pack('>6400I', *c['steps'])
        out += struct.pack('>ifffiB', c['pitch'], c['decay'], c['highpass'], c['lowpass'], c['bits'], c['bus'])
    return out + kit['rest']
def kit_bytes_09(kit, channels):
    # Version 0.9: no slave-to-host flag, song, pitch or filters; 16 patterns of 64 words each.
    def text(s):
        u = s.encode('utf-16-be', 'surrogatepass')
        return struct.pack('>I', len(u) // 2) + u
    out = struct.pack('>ffIIh', 0.9, kit['tempo'], len(channels), kit['swing'], kit['pattern'])
    for c in channels:
        out += text(c['path']) + text(c['name'])
        out += struct.pack('>ffBBBI', c['volume'], c['pan'], c['mute'], c['solo'], c['note'], c['choke'])
        out += struct.pack('>1024I', *c['steps'][:1024])
    return out
def raw(s):
    return s.encode('utf-8', 'surrogateescape')
)";

// Runs the script after the layout on the kit file's bytes (b); what it prints.
inline std::string RunKitScript(const fs::path& kit, const std::string& strScript)
{
    const std::string strBytes = ReadFile(kit);
    return TestSupport::PythonReads(std::vector<uint8_t>(strBytes.begin(), strBytes.end()),
                                    std::string(kPythonKitLayout) + strScript);
}

// Runs the script as RunKitScript does, on the kit stream that the state a host saved of the
// core carries (found by its version and its count of channels); nothing when it holds none.
inline std::string RunStateKitScript(const fs::path& state, size_t uChannels, const std::string& strScript)
{
    const std::string strBytes = ReadFile(state);
    return TestSupport::PythonReads(std::vector<uint8_t>(strBytes.begin(), strBytes.end()),
                                    std::string(kPythonKitLayout) + "count = " + std::to_string(uChannels) + R"(
at = b.find(struct.pack('>f', 1.625))
while at >= 0 and struct.unpack_from('>I', b, at + 8)[0] != count:
    at = b.find(struct.pack('>f', 1.625), at + 1)
if at < 0:
    raise SystemExit
b = b[at:]
)" + strScript);
}

inline std::string FromHex(const std::string& strHex)
{
    std::string strBytes;
    for (size_t u = 0; u + 1 < strHex.size(); u += 2)
        strBytes += char(std::stoi(strHex.substr(u, 2), nullptr, 16));
    return strBytes;
}

// Writes the bytes that the script printed as hex into the file; false when it printed too few.
inline bool WriteHexOutput(const fs::path& kit, const std::string& strHex, size_t uAtLeast)
{
    if (strHex.size() < 2 * uAtLeast || uAtLeast == 0)
    {
        ADD_FAILURE() << "python3 could not write " << kit;
        return false;
    }
    const std::string strOut = FromHex(strHex.substr(0, strHex.find('\n')));
    std::ofstream(kit, std::ios::binary | std::ios::trunc).write(strOut.data(), std::streamsize(strOut.size()));
    return true;
}

// ---- Reading

// One channel of a kit file as python3 reads it from the bytes on disk.
struct KitChannelRead
{
    std::string strSample; // the file name of the sample path
    std::string strPath;   // the sample path's bytes as a file system takes them
    bool bSampleExists = false;
    bool bMute = false;
    bool bSolo = false;
    int iNote = -1;
    int iPitch = 0;                             // cents
    std::vector<int> steps;                     // the steps of pattern 0 that are on
    std::vector<int> velocities;                // their velocities, in the same order
    std::map<int, std::map<int, int>> patterns; // every pattern that has any: step -> velocity
};
struct KitRead
{
    double dTempo = 0.0;
    int iSwing = -1;
    std::vector<KitChannelRead> channels;
};

// Reads a Tamboro.kit: the tempo, the swing, and per channel the sample, mute, solo, note,
// pitch and the steps that are on.
inline KitRead ReadKitFile(const fs::path& kit)
{
    const std::string strOut = RunKitScript(kit, R"(
import os
kit, channels = read_kit()
print('tempo %.3f' % kit['tempo'])
print('swing %d' % kit['swing'])
for c in channels:
    path = raw(c['path'])
    hits = []
    for p in range(100):
        words = c['steps'][64 * p:64 * p + 64]
        hits += ['%d:%d:%d' % (p, s, (w >> 16) & 0xFF) for s, w in enumerate(words) if (w >> 8) & 0xFF]
    print('channel %s %d %d %d %d %d %s' % (path.hex() or '-', os.path.isfile(path), c['mute'], c['solo'], c['note'],
                                          c['pitch'], ','.join(hits) or '-'))
)");
    KitRead read;
    std::istringstream lines(strOut);
    std::string strLine;
    while (std::getline(lines, strLine))
    {
        std::istringstream words(strLine);
        std::string strWhat;
        words >> strWhat;
        if (strWhat == "tempo")
            words >> read.dTempo;
        else if (strWhat == "swing")
            words >> read.iSwing;
        else if (strWhat == "channel")
        {
            KitChannelRead channel;
            std::string strPath, strHits;
            int iExists = 0, iMute = 0, iSolo = 0;
            words >> strPath >> iExists >> iMute >> iSolo >> channel.iNote >> channel.iPitch >> strHits;
            channel.strPath = strPath == "-" ? std::string() : FromHex(strPath);
            channel.strSample = fs::path(channel.strPath).filename().string();
            channel.bSampleExists = iExists == 1;
            channel.bMute = iMute == 1;
            channel.bSolo = iSolo == 1;
            std::istringstream hits(strHits == "-" ? std::string() : strHits);
            for (std::string strHit; std::getline(hits, strHit, ',');)
            {
                int iPattern = 0, iStep = 0, iVelocity = 0;
                if (std::sscanf(strHit.c_str(), "%d:%d:%d", &iPattern, &iStep, &iVelocity) != 3)
                    continue;
                channel.patterns[iPattern][iStep] = iVelocity;
                if (iPattern == 0)
                {
                    channel.steps.push_back(iStep);
                    channel.velocities.push_back(iVelocity);
                }
            }
            read.channels.push_back(channel);
        }
    }
    if (read.channels.empty())
        ADD_FAILURE() << "python3 read no channel from " << kit << ":\n" << strOut;
    return read;
}

// ---- Rewriting in place

// One field of one channel of a kit file (0-based list position), as the kit stream stores
// it: "volume", "pan", "mute", "solo", "note", "choke", "pitch" (cents), "decay", "highpass",
// "lowpass", "bits" (the bit-depth index) or "bus". Channel -1 names a field of the kit's
// header: "songlength", "songmode" or "song<N>" (the pattern at song position N).
struct KitFieldEdit
{
    int iChannel = 0;
    std::string strField;
    double dValue = 0.0;
};

// The edits that mute every channel of the factory kit but the ones heard (by place).
inline std::vector<KitFieldEdit> MuteFactoryChannelsBut(const std::vector<int>& heard)
{
    std::vector<KitFieldEdit> mutes;
    for (int iChannel = 0; iChannel < int(FactoryVoices().size()); ++iChannel)
        if (std::find(heard.begin(), heard.end(), iChannel) == heard.end())
            mutes.push_back({iChannel, "mute", 1});
    return mutes;
}

// Rewrites the kit file: its tempo (unless NaN) and the fields. False when python3 could not.
inline bool PatchKitFile(const fs::path& kit, double dTempo, const std::vector<KitFieldEdit>& edits = {})
{
    std::string strEdits;
    for (const KitFieldEdit& edit : edits)
        strEdits += "edits.append((" + std::to_string(edit.iChannel) + ", '" + edit.strField + "', " +
                    std::to_string(edit.dValue) + "))\n";
    const std::string strHex =
        RunKitScript(kit, "edits = []\n" + strEdits +
                              "tempo = " + (std::isnan(dTempo) ? std::string("None") : std::to_string(dTempo)) +
                              R"(
kit, channels = read_kit()
if tempo is not None:
    kit['tempo'] = tempo
floats = ['volume', 'pan', 'decay', 'highpass', 'lowpass']
for channel, name, value in edits:
    if channel == -1 and name.startswith('song') and name[4:].isdigit():
        kit['song'][int(name[4:])] = int(value)
    elif channel == -1:
        kit[name] = int(value)
    else:
        channels[channel][name] = value if name in floats else int(value)
print(kit_bytes(kit, channels).hex())
)");
    return WriteHexOutput(kit, strHex, size_t(fs::file_size(kit)));
}

// Runs the python script on the kit file's header and channels (kit and channels, as
// read_kit() gives them; a new kit without channels where the file is missing or empty) and
// writes what they hold then back into the file. False when python3 could not.
inline bool RewriteKitFile(const fs::path& kit, const std::string& strScript)
{
    const std::string strHex = RunKitScript(kit, "kit, channels = read_kit() if b else (new_kit(), [])\n" + strScript +
                                                     "\nprint(kit_bytes(kit, channels).hex())\n");
    return WriteHexOutput(kit, strHex, 2024);
}

// ---- Writing a kit of its own

// A channel of a kit written from scratch: its sample path (any bytes), its MIDI note, and the
// first step of the first pattern on at full velocity; the rest as a new channel has it.
struct KitChannelWrite
{
    std::string strPath;
    int iNote = 36;
};

// The layouts WriteKitFile writes: the current one, or that of version 0.9, which an old kit
// still has (16 patterns a channel, each step a sixteenth in the pattern's first 16 words;
// no song, pitch or filters).
enum class KitLayout
{
    kCurrent,
    kVersion09,
};

// Writes a kit file of the channels at 120 beats a minute, its song one bar of the first
// pattern, making the folders it lies in. False when python3 could not.
inline bool WriteKitFile(const fs::path& kit, const std::vector<KitChannelWrite>& channels,
                         KitLayout eLayout = KitLayout::kCurrent)
{
    fs::create_directories(kit.parent_path());
    std::string strChannels;
    for (const KitChannelWrite& channel : channels)
    {
        std::string strHex;
        for (const unsigned char c : channel.strPath)
        {
            char acByte[3];
            std::snprintf(acByte, sizeof acByte, "%02x", c);
            strHex += acByte;
        }
        strChannels += "channels.append(new_channel(bytes.fromhex('" + strHex +
                       "').decode('utf-8', 'surrogateescape'), " + std::to_string(channel.iNote) + "))\n";
    }
    const std::string strWrite = eLayout == KitLayout::kVersion09 ? "kit_bytes_09" : "kit_bytes";
    const std::string strHex =
        TestSupport::PythonReads({}, std::string(kPythonKitLayout) + "channels = []\n" + strChannels +
                                         "for c in channels:\n    c['steps'][0] |= 1 << 8\nprint(" + strWrite +
                                         "(new_kit(), channels).hex())\n");
    return WriteHexOutput(kit, strHex, eLayout == KitLayout::kCurrent ? 2024 : 18);
}
} // namespace E2E
