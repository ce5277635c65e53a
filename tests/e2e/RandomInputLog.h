#pragma once

// The log of a random-input run: one line per action, in the order sent, each with the time
// since the run began, in a form the run reads back to replay it:
//
//     <ms> click <button> <x> <y>                a press and release at a point of the screen
//     <ms> double <button> <x> <y>               two clicks in quick succession
//     <ms> move <x> <y>                          the pointer moved there (opens a submenu)
//     <ms> drag <button> <x0> <y0> <x1> <y1>     pressed at the first point, let go at the second
//     <ms> wheel <button> <notches> <x> <y>      notches of the wheel (4 away, 5 towards)
//     <ms> key <keysym>                          one key (XStringToKeysym's name: Return, a)
//     <ms> chord <keysym>+<keysym>...            keys held together (Control_L+s)
//     <ms> type <text>                           printable ASCII typed key by key (the rest of
//                                                the line, spaces included)
//     <ms> close top|main                        WM_DELETE_WINDOW to the program's topmost
//                                                window or to its main window
//     <ms> netclose top|main                     _NET_CLOSE_WINDOW to the window manager
//     <ms> sigterm                               SIGTERM to the program
//
// Points are the screen's. A line that begins with '#' is a remark (the seed, a start of the
// program, how it ended) and is skipped when read; so is an empty line.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace E2E::RandomUser
{
enum class Verb
{
    Click,
    DoubleClick,
    Move,
    Drag,
    Wheel,
    Key,
    Chord,
    Type,
    Close,
    NetClose,
    Terminate,
};

// The window a close request goes to.
enum class Target
{
    Top,
    Main,
};

struct Action
{
    unsigned uMs = 0;
    Verb verb = Verb::Click;
    unsigned uButton = 1;
    int x = 0;
    int y = 0;
    int x1 = 0;
    int y1 = 0;
    int iNotches = 0;
    // Key and chord: the keysym names; type: the text.
    std::vector<std::string> keys;
    std::string strText;
    Target target = Target::Top;

    bool operator==(const Action&) const = default;
};

struct VerbName
{
    Verb verb;
    const char* pszName;
};
inline constexpr VerbName kVerbNames[] = {
    {Verb::Click, "click"},       {Verb::DoubleClick, "double"}, {Verb::Move, "move"},
    {Verb::Drag, "drag"},         {Verb::Wheel, "wheel"},        {Verb::Key, "key"},
    {Verb::Chord, "chord"},       {Verb::Type, "type"},          {Verb::Close, "close"},
    {Verb::NetClose, "netclose"}, {Verb::Terminate, "sigterm"}};

inline const char* NameOf(Verb verb)
{
    for (const VerbName& name : kVerbNames)
        if (name.verb == verb)
            return name.pszName;
    return "?";
}

// The action as one line of the log, without its newline.
inline std::string Format(const Action& action)
{
    std::ostringstream line;
    line << action.uMs << ' ' << NameOf(action.verb);
    switch (action.verb)
    {
    case Verb::Click:
    case Verb::DoubleClick:
        line << ' ' << action.uButton << ' ' << action.x << ' ' << action.y;
        break;
    case Verb::Move:
        line << ' ' << action.x << ' ' << action.y;
        break;
    case Verb::Drag:
        line << ' ' << action.uButton << ' ' << action.x << ' ' << action.y << ' ' << action.x1 << ' ' << action.y1;
        break;
    case Verb::Wheel:
        line << ' ' << action.uButton << ' ' << action.iNotches << ' ' << action.x << ' ' << action.y;
        break;
    case Verb::Key:
    case Verb::Chord:
        for (size_t i = 0; i < action.keys.size(); ++i)
            line << (i == 0 ? ' ' : '+') << action.keys[i];
        break;
    case Verb::Type:
        line << ' ' << action.strText;
        break;
    case Verb::Close:
    case Verb::NetClose:
        line << (action.target == Target::Main ? " main" : " top");
        break;
    case Verb::Terminate:
        break;
    }
    return line.str();
}

// The action a line holds; nothing for a remark, an empty line or a line that is no action.
inline std::optional<Action> Parse(const std::string& strLine)
{
    if (strLine.empty() || strLine[0] == '#')
        return std::nullopt;
    std::istringstream line(strLine);
    Action action;
    std::string strVerb;
    if (!(line >> action.uMs >> strVerb))
        return std::nullopt;
    bool bKnown = false;
    for (const VerbName& name : kVerbNames)
        if (strVerb == name.pszName)
        {
            action.verb = name.verb;
            bKnown = true;
        }
    if (!bKnown)
        return std::nullopt;
    bool bRead = true;
    switch (action.verb)
    {
    case Verb::Click:
    case Verb::DoubleClick:
        bRead = bool(line >> action.uButton >> action.x >> action.y);
        break;
    case Verb::Move:
        bRead = bool(line >> action.x >> action.y);
        break;
    case Verb::Drag:
        bRead = bool(line >> action.uButton >> action.x >> action.y >> action.x1 >> action.y1);
        break;
    case Verb::Wheel:
        bRead = bool(line >> action.uButton >> action.iNotches >> action.x >> action.y);
        break;
    case Verb::Key:
    case Verb::Chord:
    {
        std::string strKeys;
        bRead = bool(line >> strKeys);
        std::istringstream keys(strKeys);
        for (std::string strKey; std::getline(keys, strKey, '+');)
            if (!strKey.empty())
                action.keys.push_back(strKey);
        bRead = bRead && !action.keys.empty();
        break;
    }
    case Verb::Type:
        // The text is the rest of the line after the one space that follows the verb.
        line.get();
        std::getline(line, action.strText);
        bRead = !action.strText.empty();
        break;
    case Verb::Close:
    case Verb::NetClose:
    {
        std::string strTarget;
        bRead = bool(line >> strTarget) && (strTarget == "top" || strTarget == "main");
        action.target = strTarget == "main" ? Target::Main : Target::Top;
        break;
    }
    case Verb::Terminate:
        break;
    }
    if (!bRead)
        return std::nullopt;
    return action;
}

// The actions of a log file in order; remarks and lines that are no action are skipped.
inline std::vector<Action> ReadLog(const std::filesystem::path& path)
{
    std::vector<Action> actions;
    std::ifstream file(path);
    for (std::string strLine; std::getline(file, strLine);)
        if (const std::optional<Action> action = Parse(strLine))
            actions.push_back(*action);
    return actions;
}

// A log being written: each line reaches the file at once, so that the log of a run that
// ends in a crash of the test holds every action sent.
class LogWriter
{
public:
    explicit LogWriter(const std::filesystem::path& path) : m_pFile(std::fopen(path.c_str(), "w")) {}
    ~LogWriter()
    {
        if (m_pFile)
            std::fclose(m_pFile);
    }
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

    void Write(const Action& action) { Line(Format(action)); }
    void Remark(unsigned uMs, const std::string& strText) { Line("# " + std::to_string(uMs) + " " + strText); }

private:
    void Line(const std::string& strLine)
    {
        if (!m_pFile)
            return;
        std::fputs((strLine + "\n").c_str(), m_pFile);
        std::fflush(m_pFile);
    }
    std::FILE* m_pFile = nullptr;
};
} // namespace E2E::RandomUser
