#pragma once

// How a class declares its signals and slots.
//
// Every class derived from Object, directly or not, names itself, its direct base and its
// signals and slots once, in its class body:
//
//     class Button : public UI::Window
//     {
//         TAMBORO_OBJECT(UI::Button, UI::Window,
//             SIGNALS((sigClicked),
//                     (sigValueChanged, (uint, uValue)),
//                     (sigData, (const vector<uint8>&), (bool, bFinal))),
//             SLOTS((slotToggle),
//                   (slotSetValue, (uint, uValue))))
//     public:
//         void slotToggle();
//         void slotSetValue(uint uValue);
//     };
//
// An entry is (name, (type, parameter name), ...); a parameter without a name is written
// (type) and is recorded as "(null)". Either group may be left out, or both:
// TAMBORO_OBJECT(UI::Box, UI::Window) declares a class without signals and slots, which
// still gets its own meta object and class name.
//
// From this the macro generates, as the class's meta-object pattern requires:
// - the constant signal and slot tables, with signatures in normal form
//   ("sigData(const vector<uint8>&,bool)"): blanks around punctuation are dropped, so
//   the spacing written in the entry does not matter;
// - StaticMetaObject, built on first use with the base's meta object as parent;
// - GetMetaObject, GetClassName (the class name text as written, "UI::Button"),
//   InvokeSignal and InvokeSlot, which hand indices below the class's offsets to the base;
// - one public emitter per signal, `void sigValueChanged(uint)`, which does nothing when
//   the signal has no connection.
// Slots are ordinary member functions that the class writes itself; a slot listed but not
// declared, or declared with other parameter types, fails to compile. The compiler also
// rejects a table with two equal signatures, a class name that is not the enclosing class
// and a base that does not declare itself with this macro.
//
// The macro leaves the class body with `private:` access.
//
// Types are written as the signature texts should read and must name C++ types at the
// class's scope ("uint", "const String&", "DSP::Drum::ChannelID"). A type that itself
// contains a comma outside parentheses cannot be written here; give it a typedef.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sys/types.h> // uint, as the signature texts name it
#include <type_traits>
#include <utility>
#include <vector>

#include "object/MetaMethod.h"
#include "object/MetaObject.h"

namespace ObjectDeclaration
{
// ---- Table texts, built at compile time from the entries' spelling

constexpr bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Punctuation that takes no blank on either side in a table text.
constexpr bool IsTight(char c)
{
    return c == '(' || c == ')' || c == '*' || c == ',' || c == '&' || c == '<' || c == '>' || c == '[' || c == ']';
}

// The texts of one table entry in one buffer: the signature, the method name, and each
// parameter's type and name, every text NUL-terminated.
template <std::size_t Cap, std::size_t P>
struct EntryText
{
    char text[Cap]{};
    std::size_t uSignature = 0;
    std::size_t uName = 0;
    std::array<std::size_t, P> paramType{};
    std::array<std::size_t, P> paramName{};

    constexpr const char* Signature() const { return text + uSignature; }
    constexpr const char* Name() const { return text + uName; }
    static constexpr uint32_t ParamCount() { return uint32_t(P); }
};

struct TextWriter
{
    char* pText;
    std::size_t uPos;

    constexpr void Put(char c) { pText[uPos++] = c; }
    constexpr void PutText(const char* sz)
    {
        while (*sz)
            Put(*sz++);
    }
    // Copies [b, e) with blank runs made one blank, no blank at either end and none next
    // to tight punctuation.
    constexpr void PutCanonical(const char* psz, std::size_t b, std::size_t e)
    {
        bool bPendingBlank = false;
        char cLast = 0;
        for (std::size_t i = b; i < e; ++i)
        {
            const char c = psz[i];
            if (IsBlank(c))
            {
                bPendingBlank = cLast != 0;
                continue;
            }
            if (bPendingBlank && !IsTight(c) && !IsTight(cLast))
                Put(' ');
            bPendingBlank = false;
            Put(c);
            cLast = c;
        }
    }
};

// szName: the method name; szParams: each parameter as the preprocessor spelled its
// entry, "(uint, uID)" or "(float)".
template <std::size_t NName, std::size_t... NParam>
constexpr auto MakeEntryText(const char (&szName)[NName], const char (&... szParams)[NParam])
{
    constexpr std::size_t P = sizeof...(NParam);
    constexpr std::size_t Cap = 2 * (NName + (NParam + ... + 0)) + 8 * P + 8;
    EntryText<Cap, P> entry;
    TextWriter w{entry.text, 0};
    const std::array<const char*, P> params{szParams...};

    for (std::size_t i = 0; i < P; ++i)
    {
        const char* psz = params[i];
        std::size_t uLen = 0;
        while (psz[uLen])
            ++uLen;
        // Inside the outer parentheses, split at the last comma not nested in <>, () or [].
        std::size_t b = 0;
        while (b < uLen && psz[b] != '(')
            ++b;
        std::size_t e = uLen;
        while (e > b && psz[e - 1] != ')')
            --e;
        ++b;
        --e;
        std::size_t uComma = e;
        int iDepth = 0;
        for (std::size_t k = b; k < e; ++k)
        {
            const char c = psz[k];
            if (c == '<' || c == '(' || c == '[')
                ++iDepth;
            else if (c == '>' || c == ')' || c == ']')
                --iDepth;
            else if (c == ',' && iDepth == 0)
                uComma = k;
        }
        entry.paramType[i] = w.uPos;
        w.PutCanonical(psz, b, uComma);
        w.Put('\0');
        entry.paramName[i] = w.uPos;
        if (uComma < e)
            w.PutCanonical(psz, uComma + 1, e);
        else
            w.PutText("(null)");
        w.Put('\0');
    }

    entry.uName = w.uPos;
    w.PutText(szName);
    w.Put('\0');

    entry.uSignature = w.uPos;
    w.PutText(szName);
    w.Put('(');
    for (std::size_t i = 0; i < P; ++i)
    {
        if (i)
            w.Put(',');
        w.PutText(entry.text + entry.paramType[i]);
    }
    w.Put(')');
    w.Put('\0');
    return entry;
}

// The parameter records of an entry, pointing into its texts.
template <std::size_t Cap, std::size_t P>
constexpr std::array<MetaParam, P> MakeParams(const EntryText<Cap, P>& entry)
{
    std::array<MetaParam, P> params{};
    for (std::size_t i = 0; i < P; ++i)
        params[i] = MetaParam{entry.text + entry.paramName[i], entry.text + entry.paramType[i]};
    return params;
}

template <std::size_t Cap, std::size_t P>
constexpr MetaMethodInfo MakeInfo(const EntryText<Cap, P>& entry, const std::array<MetaParam, P>& params)
{
    return MetaMethodInfo{entry.Name(), P ? params.data() : nullptr, uint32_t(P)};
}

constexpr bool SameText(const char* a, const char* b)
{
    while (*a && *a == *b)
    {
        ++a;
        ++b;
    }
    return *a == *b;
}

constexpr bool SignaturesDistinct(const MetaMethod* pTable, std::size_t uCount)
{
    for (std::size_t i = 0; i < uCount; ++i)
        for (std::size_t k = i + 1; k < uCount; ++k)
            if (SameText(pTable[i].szSignature, pTable[k].szSignature))
                return false;
    return true;
}

// ---- Calls with an argument vector

// The value an argument pointer designates, as a T: a copy for a value parameter, the very
// object for a reference parameter.
template <class T>
constexpr T ArgumentValue(void* p)
{
    return static_cast<T>(*static_cast<std::remove_reference_t<T>*>(p));
}

// Calls f with the first sizeof...(T) arguments; false, calling nothing, when fewer exist.
template <class... T, class F>
bool Apply(const std::vector<void*>& args, F&& f)
{
    if (args.size() < sizeof...(T))
        return false;
    [&]<std::size_t... I>(std::index_sequence<I...>)
    {
        f(ArgumentValue<T>(args[I])...);
    }
    (std::index_sequence_for<T...>{});
    return true;
}

// The pointer an emitter passes for one of its parameters: the address of its own copy of
// a value, or of the object a reference designates.
template <class A>
void* ArgumentPointer(A& a)
{
    return const_cast<void*>(static_cast<const volatile void*>(std::addressof(a)));
}
} // namespace ObjectDeclaration

// ---- The declaration macro

#define TAMBORO_OBJECT(...) OBJDECL_CAT(OBJDECL_FORM_, OBJDECL_NARGS(__VA_ARGS__))(__VA_ARGS__)

#define OBJDECL_FORM_2(Class, Base) OBJDECL_COMMON(Class, Base) OBJDECL_SIGNALS() OBJDECL_SLOTS() private:
#define OBJDECL_FORM_3(Class, Base, Group) OBJDECL_COMMON(Class, Base) OBJDECL_ONLY_##Group private:
#define OBJDECL_FORM_4(Class, Base, Signals, Slots)                                                                    \
    OBJDECL_COMMON(Class, Base) OBJDECL_FIRST_##Signals OBJDECL_SECOND_##Slots private:

#define OBJDECL_ONLY_SIGNALS(...) OBJDECL_SIGNALS(__VA_ARGS__) OBJDECL_SLOTS()
#define OBJDECL_ONLY_SLOTS(...) OBJDECL_SIGNALS() OBJDECL_SLOTS(__VA_ARGS__)
#define OBJDECL_FIRST_SIGNALS(...) OBJDECL_SIGNALS(__VA_ARGS__)
#define OBJDECL_SECOND_SLOTS(...) OBJDECL_SLOTS(__VA_ARGS__)

#define OBJDECL_COMMON(Class, Base)                                                                                    \
public:                                                                                                                \
    using ObjectClass = Class;                                                                                         \
    using ObjectBase = Base;                                                                                           \
    static constexpr char ObjectClassName[] = #Class;                                                                  \
    static const ::MetaObject* StaticMetaObject()                                                                      \
    {                                                                                                                  \
        static const std::unique_ptr<const ::MetaObject> s_pMeta(::MetaObject::Create(                                 \
            ObjectBase::StaticMetaObject(), ObjectClassName, ObjectSignalCount ? ObjectSignalTable : nullptr,          \
            ObjectSignalCount, ObjectSlotCount ? ObjectSlotTable : nullptr, ObjectSlotCount));                         \
        return s_pMeta.get();                                                                                          \
    }                                                                                                                  \
    const ::MetaObject* GetMetaObject() const override                                                                 \
    {                                                                                                                  \
        return StaticMetaObject();                                                                                     \
    }                                                                                                                  \
    const char* GetClassName() const override                                                                          \
    {                                                                                                                  \
        static_assert(std::is_same_v<std::remove_cvref_t<decltype(*this)>, ObjectClass>,                               \
                      "TAMBORO_OBJECT must name the class it stands in");                                              \
        static_assert(std::is_base_of_v<ObjectBase, ObjectClass>,                                                      \
                      "TAMBORO_OBJECT must name a base class of this class");                                          \
        static_assert(std::is_same_v<typename ObjectBase::ObjectClass, ObjectBase>,                                    \
                      "the base class must declare itself with TAMBORO_OBJECT");                                       \
        return ObjectClassName;                                                                                        \
    }

// ---- Signals: emitters, table, InvokeSignal

#define OBJDECL_SIGNALS(...)                                                                                           \
public:                                                                                                                \
    OBJDECL_ENTRIES(OBJDECL_EMITTER, __VA_ARGS__)                                                                      \
    OBJDECL_ENTRIES(OBJDECL_SIGNAL_TEXT, __VA_ARGS__)                                                                  \
    static constexpr uint32_t ObjectSignalCount = OBJDECL_NARGS(__VA_ARGS__);                                          \
    static constexpr ::MetaMethod ObjectSignalTable[] = {                                                              \
        OBJDECL_ENTRIES(OBJDECL_SIGNAL_ROW, __VA_ARGS__){nullptr, nullptr}};                                           \
    static_assert(::ObjectDeclaration::SignaturesDistinct(ObjectSignalTable, ObjectSignalCount),                       \
                  "two signals have the same signature");                                                              \
    bool InvokeSignal(uint32_t uIndex, const ::Object::Arguments& args) override                                       \
    {                                                                                                                  \
        const uint32_t uOffset = StaticMetaObject()->GetSignalOffset();                                                \
        if (uIndex < uOffset)                                                                                          \
            return ObjectBase::InvokeSignal(uIndex, args);                                                             \
        switch (uIndex - uOffset)                                                                                      \
        {                                                                                                              \
            OBJDECL_ENTRIES(OBJDECL_SIGNAL_CASE, __VA_ARGS__)                                                          \
        default:                                                                                                       \
            return false;                                                                                              \
        }                                                                                                              \
    }

#define OBJDECL_EMITTER(Tag, Index, Entry) OBJDECL_APPLY(OBJDECL_EMITTER_I, Index, OBJDECL_UNPAREN Entry)
#define OBJDECL_EMITTER_I(Index, Name, ...)                                                                            \
    void Name(OBJDECL_PARAMS(OBJDECL_P_DECL, __VA_ARGS__))                                                             \
    {                                                                                                                  \
        EmitSignal(StaticMetaObject()->GetSignalOffset() +                                                             \
                   (Index)OBJDECL_PARAMS(OBJDECL_P_TRAILING_ARG, __VA_ARGS__));                                        \
    }

#define OBJDECL_SIGNAL_TEXT(Tag, Index, Entry) OBJDECL_APPLY(OBJDECL_TEXT_I, ObjectSignal, Tag, OBJDECL_UNPAREN Entry)
#define OBJDECL_SIGNAL_ROW(Tag, Index, Entry) {ObjectSignalText_##Tag.Signature(), &ObjectSignalInfo_##Tag},
#define OBJDECL_SIGNAL_CASE(Tag, Index, Entry) OBJDECL_APPLY(OBJDECL_CASE_I, Index, OBJDECL_UNPAREN Entry)

// ---- Slots: table, InvokeSlot

#define OBJDECL_SLOTS(...)                                                                                             \
public:                                                                                                                \
    OBJDECL_ENTRIES(OBJDECL_SLOT_TEXT, __VA_ARGS__)                                                                    \
    static constexpr uint32_t ObjectSlotCount = OBJDECL_NARGS(__VA_ARGS__);                                            \
    static constexpr ::MetaMethod ObjectSlotTable[] = {                                                                \
        OBJDECL_ENTRIES(OBJDECL_SLOT_ROW, __VA_ARGS__){nullptr, nullptr}};                                             \
    static_assert(::ObjectDeclaration::SignaturesDistinct(ObjectSlotTable, ObjectSlotCount),                           \
                  "two slots have the same signature");                                                                \
    bool InvokeSlot(uint32_t uIndex, const ::Object::Arguments& args) override                                         \
    {                                                                                                                  \
        const uint32_t uOffset = StaticMetaObject()->GetSlotOffset();                                                  \
        if (uIndex < uOffset)                                                                                          \
            return ObjectBase::InvokeSlot(uIndex, args);                                                               \
        switch (uIndex - uOffset)                                                                                      \
        {                                                                                                              \
            OBJDECL_ENTRIES(OBJDECL_SLOT_CASE, __VA_ARGS__)                                                            \
        default:                                                                                                       \
            return false;                                                                                              \
        }                                                                                                              \
    }

#define OBJDECL_SLOT_TEXT(Tag, Index, Entry) OBJDECL_APPLY(OBJDECL_TEXT_I, ObjectSlot, Tag, OBJDECL_UNPAREN Entry)
#define OBJDECL_SLOT_ROW(Tag, Index, Entry) {ObjectSlotText_##Tag.Signature(), &ObjectSlotInfo_##Tag},
#define OBJDECL_SLOT_CASE(Tag, Index, Entry) OBJDECL_APPLY(OBJDECL_CASE_I, Index, OBJDECL_UNPAREN Entry)

// ---- Expansion helpers

// The texts, parameter records and info of one entry, as static constants named after
// the kind (ObjectSignal, ObjectSlot) and the entry's tag.
#define OBJDECL_TEXT_I(Kind, Tag, Name, ...)                                                                           \
    static constexpr auto Kind##Text_##Tag =                                                                           \
        ::ObjectDeclaration::MakeEntryText(#Name OBJDECL_PARAMS(OBJDECL_P_TEXT, __VA_ARGS__));                         \
    static constexpr auto Kind##Params_##Tag = ::ObjectDeclaration::MakeParams(Kind##Text_##Tag);                      \
    static constexpr ::MetaMethodInfo Kind##Info_##Tag =                                                               \
        ::ObjectDeclaration::MakeInfo(Kind##Text_##Tag, Kind##Params_##Tag);

// One case of InvokeSignal or InvokeSlot: calls the member of that name with the
// parameter types of the entry, which selects the right overload.
#define OBJDECL_CASE_I(Index, Name, ...)                                                                               \
    case (Index):                                                                                                      \
        return ::ObjectDeclaration::Apply<OBJDECL_PARAMS(OBJDECL_P_TYPE, __VA_ARGS__)>(                                \
            args, [this](OBJDECL_PARAMS(OBJDECL_P_DECL, __VA_ARGS__)) {                                                \
                this->Name(OBJDECL_PARAMS(OBJDECL_P_ARG, __VA_ARGS__));                                                \
            });

#define OBJDECL_P_TYPE_OF(Param) OBJDECL_FIRST Param
#define OBJDECL_P_TYPE(Pos, Param) OBJDECL_SEP_##Pos OBJDECL_P_TYPE_OF(Param)
#define OBJDECL_P_DECL(Pos, Param) OBJDECL_SEP_##Pos OBJDECL_P_TYPE_OF(Param) a##Pos
#define OBJDECL_P_ARG(Pos, Param) OBJDECL_SEP_##Pos a##Pos
#define OBJDECL_P_TRAILING_ARG(Pos, Param) , a##Pos
#define OBJDECL_P_TEXT(Pos, Param) , #Param

#define OBJDECL_FIRST(a, ...) a
#define OBJDECL_UNPAREN(...) __VA_ARGS__
#define OBJDECL_APPLY(M, ...) M(__VA_ARGS__)
#define OBJDECL_CAT(a, b) OBJDECL_CAT_I(a, b)
#define OBJDECL_CAT_I(a, b) a##b

// Argument counting: the number of arguments, 0 to 64.
#define OBJDECL_NARGS(...)                                                                                             \
    OBJDECL_NARGS_I(__VA_OPT__(__VA_ARGS__, ) 64, 63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47,  \
                    46, 45, 44, 43, 42, 41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23,    \
                    22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0)
#define OBJDECL_NARGS_I(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, _17, _18, _19, _20,     \
                        _21, _22, _23, _24, _25, _26, _27, _28, _29, _30, _31, _32, _33, _34, _35, _36, _37, _38, _39, \
                        _40, _41, _42, _43, _44, _45, _46, _47, _48, _49, _50, _51, _52, _53, _54, _55, _56, _57, _58, \
                        _59, _60, _61, _62, _63, _64, N, ...)                                                          \
    N

// Entries: M(tag, index, entry) for each entry; tag is unique within one list.
#define OBJDECL_ENTRIES(M, ...)                                                                                        \
    OBJDECL_CAT(OBJDECL_E_, OBJDECL_NARGS(__VA_ARGS__))(M, OBJDECL_NARGS(__VA_ARGS__), __VA_ARGS__)
#define OBJDECL_E_0(M, n, ...)
#define OBJDECL_E_1(M, n, x) M(1, (n - 1), x)
#define OBJDECL_E_2(M, n, x, ...) M(2, (n - 2), x) OBJDECL_E_1(M, n, __VA_ARGS__)
#define OBJDECL_E_3(M, n, x, ...) M(3, (n - 3), x) OBJDECL_E_2(M, n, __VA_ARGS__)
#define OBJDECL_E_4(M, n, x, ...) M(4, (n - 4), x) OBJDECL_E_3(M, n, __VA_ARGS__)
#define OBJDECL_E_5(M, n, x, ...) M(5, (n - 5), x) OBJDECL_E_4(M, n, __VA_ARGS__)
#define OBJDECL_E_6(M, n, x, ...) M(6, (n - 6), x) OBJDECL_E_5(M, n, __VA_ARGS__)
#define OBJDECL_E_7(M, n, x, ...) M(7, (n - 7), x) OBJDECL_E_6(M, n, __VA_ARGS__)
#define OBJDECL_E_8(M, n, x, ...) M(8, (n - 8), x) OBJDECL_E_7(M, n, __VA_ARGS__)
#define OBJDECL_E_9(M, n, x, ...) M(9, (n - 9), x) OBJDECL_E_8(M, n, __VA_ARGS__)
#define OBJDECL_E_10(M, n, x, ...) M(10, (n - 10), x) OBJDECL_E_9(M, n, __VA_ARGS__)
#define OBJDECL_E_11(M, n, x, ...) M(11, (n - 11), x) OBJDECL_E_10(M, n, __VA_ARGS__)
#define OBJDECL_E_12(M, n, x, ...) M(12, (n - 12), x) OBJDECL_E_11(M, n, __VA_ARGS__)
#define OBJDECL_E_13(M, n, x, ...) M(13, (n - 13), x) OBJDECL_E_12(M, n, __VA_ARGS__)
#define OBJDECL_E_14(M, n, x, ...) M(14, (n - 14), x) OBJDECL_E_13(M, n, __VA_ARGS__)
#define OBJDECL_E_15(M, n, x, ...) M(15, (n - 15), x) OBJDECL_E_14(M, n, __VA_ARGS__)
#define OBJDECL_E_16(M, n, x, ...) M(16, (n - 16), x) OBJDECL_E_15(M, n, __VA_ARGS__)
#define OBJDECL_E_17(M, n, x, ...) M(17, (n - 17), x) OBJDECL_E_16(M, n, __VA_ARGS__)
#define OBJDECL_E_18(M, n, x, ...) M(18, (n - 18), x) OBJDECL_E_17(M, n, __VA_ARGS__)
#define OBJDECL_E_19(M, n, x, ...) M(19, (n - 19), x) OBJDECL_E_18(M, n, __VA_ARGS__)
#define OBJDECL_E_20(M, n, x, ...) M(20, (n - 20), x) OBJDECL_E_19(M, n, __VA_ARGS__)
#define OBJDECL_E_21(M, n, x, ...) M(21, (n - 21), x) OBJDECL_E_20(M, n, __VA_ARGS__)
#define OBJDECL_E_22(M, n, x, ...) M(22, (n - 22), x) OBJDECL_E_21(M, n, __VA_ARGS__)
#define OBJDECL_E_23(M, n, x, ...) M(23, (n - 23), x) OBJDECL_E_22(M, n, __VA_ARGS__)
#define OBJDECL_E_24(M, n, x, ...) M(24, (n - 24), x) OBJDECL_E_23(M, n, __VA_ARGS__)
#define OBJDECL_E_25(M, n, x, ...) M(25, (n - 25), x) OBJDECL_E_24(M, n, __VA_ARGS__)
#define OBJDECL_E_26(M, n, x, ...) M(26, (n - 26), x) OBJDECL_E_25(M, n, __VA_ARGS__)
#define OBJDECL_E_27(M, n, x, ...) M(27, (n - 27), x) OBJDECL_E_26(M, n, __VA_ARGS__)
#define OBJDECL_E_28(M, n, x, ...) M(28, (n - 28), x) OBJDECL_E_27(M, n, __VA_ARGS__)
#define OBJDECL_E_29(M, n, x, ...) M(29, (n - 29), x) OBJDECL_E_28(M, n, __VA_ARGS__)
#define OBJDECL_E_30(M, n, x, ...) M(30, (n - 30), x) OBJDECL_E_29(M, n, __VA_ARGS__)
#define OBJDECL_E_31(M, n, x, ...) M(31, (n - 31), x) OBJDECL_E_30(M, n, __VA_ARGS__)
#define OBJDECL_E_32(M, n, x, ...) M(32, (n - 32), x) OBJDECL_E_31(M, n, __VA_ARGS__)
#define OBJDECL_E_33(M, n, x, ...) M(33, (n - 33), x) OBJDECL_E_32(M, n, __VA_ARGS__)
#define OBJDECL_E_34(M, n, x, ...) M(34, (n - 34), x) OBJDECL_E_33(M, n, __VA_ARGS__)
#define OBJDECL_E_35(M, n, x, ...) M(35, (n - 35), x) OBJDECL_E_34(M, n, __VA_ARGS__)
#define OBJDECL_E_36(M, n, x, ...) M(36, (n - 36), x) OBJDECL_E_35(M, n, __VA_ARGS__)
#define OBJDECL_E_37(M, n, x, ...) M(37, (n - 37), x) OBJDECL_E_36(M, n, __VA_ARGS__)
#define OBJDECL_E_38(M, n, x, ...) M(38, (n - 38), x) OBJDECL_E_37(M, n, __VA_ARGS__)
#define OBJDECL_E_39(M, n, x, ...) M(39, (n - 39), x) OBJDECL_E_38(M, n, __VA_ARGS__)
#define OBJDECL_E_40(M, n, x, ...) M(40, (n - 40), x) OBJDECL_E_39(M, n, __VA_ARGS__)
#define OBJDECL_E_41(M, n, x, ...) M(41, (n - 41), x) OBJDECL_E_40(M, n, __VA_ARGS__)
#define OBJDECL_E_42(M, n, x, ...) M(42, (n - 42), x) OBJDECL_E_41(M, n, __VA_ARGS__)
#define OBJDECL_E_43(M, n, x, ...) M(43, (n - 43), x) OBJDECL_E_42(M, n, __VA_ARGS__)
#define OBJDECL_E_44(M, n, x, ...) M(44, (n - 44), x) OBJDECL_E_43(M, n, __VA_ARGS__)
#define OBJDECL_E_45(M, n, x, ...) M(45, (n - 45), x) OBJDECL_E_44(M, n, __VA_ARGS__)
#define OBJDECL_E_46(M, n, x, ...) M(46, (n - 46), x) OBJDECL_E_45(M, n, __VA_ARGS__)
#define OBJDECL_E_47(M, n, x, ...) M(47, (n - 47), x) OBJDECL_E_46(M, n, __VA_ARGS__)
#define OBJDECL_E_48(M, n, x, ...) M(48, (n - 48), x) OBJDECL_E_47(M, n, __VA_ARGS__)
#define OBJDECL_E_49(M, n, x, ...) M(49, (n - 49), x) OBJDECL_E_48(M, n, __VA_ARGS__)
#define OBJDECL_E_50(M, n, x, ...) M(50, (n - 50), x) OBJDECL_E_49(M, n, __VA_ARGS__)
#define OBJDECL_E_51(M, n, x, ...) M(51, (n - 51), x) OBJDECL_E_50(M, n, __VA_ARGS__)
#define OBJDECL_E_52(M, n, x, ...) M(52, (n - 52), x) OBJDECL_E_51(M, n, __VA_ARGS__)
#define OBJDECL_E_53(M, n, x, ...) M(53, (n - 53), x) OBJDECL_E_52(M, n, __VA_ARGS__)
#define OBJDECL_E_54(M, n, x, ...) M(54, (n - 54), x) OBJDECL_E_53(M, n, __VA_ARGS__)
#define OBJDECL_E_55(M, n, x, ...) M(55, (n - 55), x) OBJDECL_E_54(M, n, __VA_ARGS__)
#define OBJDECL_E_56(M, n, x, ...) M(56, (n - 56), x) OBJDECL_E_55(M, n, __VA_ARGS__)
#define OBJDECL_E_57(M, n, x, ...) M(57, (n - 57), x) OBJDECL_E_56(M, n, __VA_ARGS__)
#define OBJDECL_E_58(M, n, x, ...) M(58, (n - 58), x) OBJDECL_E_57(M, n, __VA_ARGS__)
#define OBJDECL_E_59(M, n, x, ...) M(59, (n - 59), x) OBJDECL_E_58(M, n, __VA_ARGS__)
#define OBJDECL_E_60(M, n, x, ...) M(60, (n - 60), x) OBJDECL_E_59(M, n, __VA_ARGS__)
#define OBJDECL_E_61(M, n, x, ...) M(61, (n - 61), x) OBJDECL_E_60(M, n, __VA_ARGS__)
#define OBJDECL_E_62(M, n, x, ...) M(62, (n - 62), x) OBJDECL_E_61(M, n, __VA_ARGS__)
#define OBJDECL_E_63(M, n, x, ...) M(63, (n - 63), x) OBJDECL_E_62(M, n, __VA_ARGS__)
#define OBJDECL_E_64(M, n, x, ...) M(64, (n - 64), x) OBJDECL_E_63(M, n, __VA_ARGS__)

// Parameters: M(position, parameter) for each parameter, positions from 0.
#define OBJDECL_PARAMS(M, ...) OBJDECL_CAT(OBJDECL_P_, OBJDECL_NARGS(__VA_ARGS__))(M, __VA_ARGS__)
#define OBJDECL_P_0(M, ...)
#define OBJDECL_P_1(M, p0) M(0, p0)
#define OBJDECL_P_2(M, p0, p1) M(0, p0) M(1, p1)
#define OBJDECL_P_3(M, p0, p1, p2) M(0, p0) M(1, p1) M(2, p2)
#define OBJDECL_P_4(M, p0, p1, p2, p3) M(0, p0) M(1, p1) M(2, p2) M(3, p3)
#define OBJDECL_P_5(M, p0, p1, p2, p3, p4) M(0, p0) M(1, p1) M(2, p2) M(3, p3) M(4, p4)
#define OBJDECL_P_6(M, p0, p1, p2, p3, p4, p5) M(0, p0) M(1, p1) M(2, p2) M(3, p3) M(4, p4) M(5, p5)
#define OBJDECL_P_7(M, p0, p1, p2, p3, p4, p5, p6) M(0, p0) M(1, p1) M(2, p2) M(3, p3) M(4, p4) M(5, p5) M(6, p6)
#define OBJDECL_P_8(M, p0, p1, p2, p3, p4, p5, p6, p7)                                                                 \
    M(0, p0) M(1, p1) M(2, p2) M(3, p3) M(4, p4) M(5, p5) M(6, p6) M(7, p7)
#define OBJDECL_P_9(M, p0, p1, p2, p3, p4, p5, p6, p7, p8)                                                             \
    M(0, p0) M(1, p1) M(2, p2) M(3, p3) M(4, p4) M(5, p5) M(6, p6) M(7, p7) M(8, p8)
#define OBJDECL_P_10(M, p0, p1, p2, p3, p4, p5, p6, p7, p8, p9)                                                        \
    M(0, p0) M(1, p1) M(2, p2) M(3, p3) M(4, p4) M(5, p5) M(6, p6) M(7, p7) M(8, p8) M(9, p9)
#define OBJDECL_P_11(M, p0, p1, p2, p3, p4, p5, p6, p7, p8, p9, p10)                                                   \
    M(0, p0) M(1, p1) M(2, p2) M(3, p3) M(4, p4) M(5, p5) M(6, p6) M(7, p7) M(8, p8) M(9, p9) M(10, p10)
#define OBJDECL_P_12(M, p0, p1, p2, p3, p4, p5, p6, p7, p8, p9, p10, p11)                                              \
    M(0, p0) M(1, p1) M(2, p2) M(3, p3) M(4, p4) M(5, p5) M(6, p6) M(7, p7) M(8, p8) M(9, p9) M(10, p10) M(11, p11)

// A comma before every parameter but the first.
#define OBJDECL_SEP_0
#define OBJDECL_SEP_1 ,
#define OBJDECL_SEP_2 ,
#define OBJDECL_SEP_3 ,
#define OBJDECL_SEP_4 ,
#define OBJDECL_SEP_5 ,
#define OBJDECL_SEP_6 ,
#define OBJDECL_SEP_7 ,
#define OBJDECL_SEP_8 ,
#define OBJDECL_SEP_9 ,
#define OBJDECL_SEP_10 ,
#define OBJDECL_SEP_11 ,
