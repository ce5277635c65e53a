/*
 * Connects signals to slots or other signals by signature text and delivers emissions
 * synchronously. Connect normalises both texts, resolves them to global indices through the meta
 * objects, checks the parameters and records the link twice: in the sender's list for that signal
 * and in the receiver's list of senders. Disconnect and the destructor must keep these two records
 * in step, or one side would hold a pointer to a destroyed object. DispatchSignal raises a list's
 * emission depth while receivers run; meanwhile removals only clear the receiver, and Settle
 * tidies or frees the list when the depth returns to 0.
 */
#include "object/Object.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace
{
bool IsBlankOrTab(char c)
{
    return c == ' ' || c == '\t';
}

bool IsSeparator(char c)
{
    return c == '(' || c == ')' || c == '*' || c == ',';
}
} // namespace

Object::Object(const String& strName) : m_strName(strName) {}

const MetaObject* Object::StaticMetaObject()
{
    static const std::unique_ptr<const MetaObject> s_pMeta(
        MetaObject::Create(nullptr, ObjectClassName, nullptr, 0, nullptr, 0));
    return s_pMeta.get();
}

const MetaObject* Object::GetMetaObject() const
{
    return StaticMetaObject();
}

const char* Object::GetClassName() const
{
    return ObjectClassName;
}

bool Object::InvokeSignal(uint32_t, const Arguments&)
{
    return false;
}

bool Object::InvokeSlot(uint32_t, const Arguments&)
{
    return false;
}

Object::~Object()
{
    if (m_bBeingDestroyed)
        return;
    m_bBeingDestroyed = true;

    // Without this the owner would keep a pointer to this object and delete it again later.
    if (m_pOwner)
        m_pOwner->ForgetOwned(this);

    // Owned objects go first; their destruction removes their connections, also those to
    // and from this object. The list is read afresh: one may delete a sibling.
    for (size_t i = 0; i < m_owned.size(); ++i)
    {
        Object* pOwned = m_owned[i];
        if (!pOwned)
            continue;
        // Both links are cut before the delete, so the child's destructor does not call back into
        // ForgetOwned and this position is not deleted twice.
        m_owned[i] = nullptr;
        pOwned->m_pOwner = nullptr;
        delete pOwned;
    }

    // A copy is needed because Disconnect calls ForgetSender, which erases from m_senders. A
    // sender with two connections appears twice; its first pass removes both and the second finds
    // nothing.
    const std::vector<Object*> senders = m_senders;
    for (Object* pSender : senders)
        Disconnect(pSender, nullptr, this, nullptr);
    m_senders.clear();

    // Takes this object out of its receivers' senders. Like the call above it passes null texts,
    // so no class lookup happens here, where virtual calls no longer reach a subclass.
    Disconnect(this, nullptr, nullptr, nullptr);

    // Lists still being emitted stay alive for that emission, which frees them when it ends.
    for (ConnectionList*& pList : m_connectionLists)
    {
        // Disconnect has freed the idle lists, so what remains is being emitted. A null sender
        // tells Settle not to write into this object's table.
        if (pList)
            pList->m_pSender = nullptr;
        pList = nullptr;
    }
}

bool Object::Inherits(const char* szClassName, bool bRecursive) const
{
    const char* szName = szClassName ? szClassName : "";
    for (const MetaObject* pMeta = GetMetaObject(); pMeta; pMeta = bRecursive ? pMeta->GetParent() : nullptr)
        if (std::strcmp(pMeta->GetClassName(), szName) == 0)
            return true;
    return false;
}

void Object::TakeOwnership(Object* pObject)
{
    if (!pObject || pObject->m_pOwner == this)
        return;
    // Climbs from this object through its owners, which also covers pObject being this object. If
    // A owns B, B taking A meets A on the climb and returns; in a cycle each destructor would
    // delete the other object.
    for (const Object* pAncestor = this; pAncestor; pAncestor = pAncestor->m_pOwner)
        if (pAncestor == pObject)
            return;
    if (pObject->m_pOwner)
        pObject->m_pOwner->ForgetOwned(pObject);
    m_owned.push_back(pObject);
    pObject->m_pOwner = this;
}

void Object::ForgetOwned(Object* pObject)
{
    auto it = std::find(m_owned.begin(), m_owned.end(), pObject);
    if (it == m_owned.end())
        return;
    // While this owner deletes its list, positions stay put.
    if (m_bBeingDestroyed)
        *it = nullptr;
    else
        m_owned.erase(it);
}

void Object::ForgetSender(Object* pSender)
{
    auto it = std::find(m_senders.begin(), m_senders.end(), pSender);
    // Only one entry goes: after two connections from one sender, dropping one must leave the
    // other entry, by which the destructor finds that sender.
    if (it != m_senders.end())
        m_senders.erase(it);
}

String Object::NormalizeSignature(const char* szText)
{
    if (!szText || (szText[0] != '1' && szText[0] != '2'))
        return String();
    std::string result(1, szText[0]);
    const char* pBegin = szText + 1;
    while (IsBlankOrTab(*pBegin))
        ++pBegin;
    const char* pEnd = pBegin + std::strlen(pBegin);
    while (pEnd > pBegin && IsBlankOrTab(pEnd[-1]))
        --pEnd;
    // In "2sigA( const  String& , uint )" the blank after "(" is skipped with it, the first of the
    // two blanks is dropped because another follows, the second stays, and the one before ","
    // goes. The result is "2sigA(const String&,uint)".
    for (const char* p = pBegin; p < pEnd; ++p)
    {
        const char c = *p;
        if (IsBlankOrTab(c))
        {
            // The next character decides about a blank, so of a run only the last can survive.
            const char cNext = p + 1 < pEnd ? p[1] : '\0';
            if (IsBlankOrTab(cNext) || IsSeparator(cNext))
                continue;
            result += c;
        }
        else if (IsSeparator(c))
        {
            result += c;
            if (p + 1 < pEnd && IsBlankOrTab(p[1]))
                ++p;
        }
        else
            result += c;
    }
    return String(result.c_str());
}

bool Object::ArgumentsMatch(const char* szSignal, const char* szMethod)
{
    if (!szSignal || !szMethod)
        return false;
    const char* szSignalList = std::strchr(szSignal, '(');
    const char* szMethodList = std::strchr(szMethod, '(');
    if (!szSignalList || !szMethodList)
        return false;
    ++szSignalList;
    ++szMethodList;
    if (std::strcmp(szMethodList, ")") == 0 || std::strcmp(szMethodList, szSignalList) == 0)
        return true;
    // A leading run of the signal's parameters: the method's list without its ")" starts
    // the signal's, which has a "," where the method's has its ")".
    const size_t uMethodLen = std::strlen(szMethodList);
    // For signal "sigA(uint,int)" and method "slotB(uint)" the lists are "uint,int)" and "uint)":
    // the first 4 characters agree and the signal has "," at position 4, so they match. A method
    // taking "ui" fails, as position 2 holds "n".
    const size_t uSignalLen = std::strlen(szSignalList);
    return uMethodLen < uSignalLen && std::strncmp(szSignalList, szMethodList, uMethodLen - 1) == 0 &&
           szSignalList[uMethodLen - 1] == ',';
}

bool Object::Connect(Object* pSender, const char* szSignal, Object* pReceiver, const char* szMethod)
{
    if (!pSender || !szSignal || !pReceiver || !szMethod)
        return false;
    const String strSignal = NormalizeSignature(szSignal);
    const String strMethod = NormalizeSignature(szMethod);
    if (strSignal.GetCString()[0] != '2')
        return ConnectFailed(pSender, szSignal, pReceiver, szMethod, "the signal text does not begin with 2");

    const MetaObject* pSenderMeta = pSender->GetMetaObject();
    if (!pSenderMeta)
        return false;
    const checked_uint uSignal = pSenderMeta->FindSignal(strSignal.GetCString() + 1, true);
    if (!uSignal.bValid)
        return ConnectFailed(pSender, szSignal, pReceiver, szMethod, "the sender's class has no such signal");
    const MetaMethod* pSignalEntry = pSenderMeta->GetSignalEntry(uSignal.uValue);
    if (!pSignalEntry)
        return false;

    const MetaObject* pReceiverMeta = pReceiver->GetMetaObject();
    if (!pReceiverMeta)
        return false;
    const char cKind = strMethod.GetCString()[0];
    const char* szMethodText = strMethod.GetCString() + 1;
    // Slots and signals are numbered separately, so uMethod means something only together with
    // cKind; the connection stores both.
    checked_uint uMethod;
    if (cKind == '1')
        uMethod = pReceiverMeta->FindSlot(szMethodText, true);
    else if (cKind == '2')
        uMethod = pReceiverMeta->FindSignal(szMethodText, true);
    else
        return ConnectFailed(pSender, szSignal, pReceiver, szMethod, "the method text does not begin with 1 or 2");
    if (!uMethod.bValid)
        return ConnectFailed(pSender, szSignal, pReceiver, szMethod,
                             cKind == '1' ? "the receiver's class has no such slot"
                                          : "the receiver's class has no such signal");

    // Arguments travel as void pointers and DispatchSignal checks no types, so a mismatch has to
    // be refused here.
    if (!ArgumentsMatch(pSignalEntry->szSignature, szMethodText))
        return ConnectFailed(pSender, szSignal, pReceiver, szMethod,
                             "the signal does not offer the method's parameters");

    AddConnection(pSender, uSignal.uValue, pReceiver, cKind, uMethod.uValue);
    return true;
}

namespace
{
// Shared by all threads; relaxed order is enough because no other data is published through it.
std::atomic<uint64_t> s_uFailedConnections{0};
// A depth rather than a flag, so that nested probes on one thread stay quiet until the outermost
// one ends.
thread_local int t_iProbes = 0;
} // namespace

Object::ConnectProbe::ConnectProbe() noexcept
{
    ++t_iProbes;
}

Object::ConnectProbe::~ConnectProbe()
{
    --t_iProbes;
}

uint64_t Object::GetFailedConnectionCount() noexcept
{
    return s_uFailedConnections.load(std::memory_order_relaxed);
}

bool Object::FailedConnectionsAreFatal() noexcept
{
#ifdef TAMBORO_STRICT_CONNECT
    return true;
#else
    return false;
#endif
}

bool Object::ConnectFailed(const Object* pSender, const char* szSignal, const Object* pReceiver, const char* szMethod,
                           const char* szReason)
{
    // Checked first: inside a probe a failure is not counted or printed, and does not abort a
    // strict build.
    if (t_iProbes > 0)
        return false;
    s_uFailedConnections.fetch_add(1, std::memory_order_relaxed);
    std::fprintf(stderr, "Object::Connect failed: %s (%s \"%s\" to %s \"%s\")\n", szReason, pSender->GetClassName(),
                 szSignal, pReceiver->GetClassName(), szMethod);
    // Must precede the abort, which need not flush open streams.
    std::fflush(stderr);
#ifdef TAMBORO_STRICT_CONNECT
    std::abort();
#else
    return false;
#endif
}

void Object::AddConnection(Object* pSender, uint32_t uSignal, Object* pReceiver, char cKind, uint32_t uMethod)
{
    // The table covers inherited signals too. Growing it keeps old positions valid, since a
    // subclass's signals are numbered after the inherited ones.
    const uint32_t uTotal = pSender->GetMetaObject()->GetSignalCount(true);
    if (pSender->m_connectionLists.size() < uTotal)
        pSender->m_connectionLists.resize(uTotal, nullptr);
    if (pSender->m_connectionLists.size() != uTotal || uSignal >= uTotal)
        return;

    const MetaObject* pReceiverMeta = pReceiver->GetMetaObject();
    const MetaMethod* pEntry = cKind == '1'   ? pReceiverMeta->GetSlotEntry(uMethod)
                               : cKind == '2' ? pReceiverMeta->GetSignalEntry(uMethod)
                                              : nullptr;
    if (!pEntry)
        return;

    ConnectionList*& pList = pSender->m_connectionLists[uSignal];
    if (!pList)
        pList = new ConnectionList(pSender, uSignal);
    pList->m_connections.push_back(
        SharedPtr<SignalConnection>(new SignalConnection{pReceiver, pEntry->szSignature, cKind, uMethod}));
    // Added once per connection, even for a repeated pair; Disconnect takes out one entry for each
    // connection it removes.
    pReceiver->m_senders.push_back(pSender);
}

void Object::Disconnect(Object* pSender, const char* szSignal, Object* pReceiver, const char* szMethod)
{
    if (!pSender || pSender->m_connectionLists.empty() || (szMethod && !pReceiver))
        return;

    // Lives outside the block because szMethodText points into it and is read in the loop below.
    String strMethod;
    const char* szMethodText = nullptr;
    if (szMethod)
    {
        strMethod = NormalizeSignature(szMethod);
        const char cKind = strMethod.GetCString()[0];
        szMethodText = strMethod.GetCString() + 1;
        const MetaObject* pReceiverMeta = pReceiver->GetMetaObject();
        const bool bFound = cKind == '1'   ? pReceiverMeta->FindSlot(szMethodText, true).bValid
                            : cKind == '2' ? pReceiverMeta->FindSignal(szMethodText, true).bValid
                                           : false;
        if (!bFound)
            return;
    }

    size_t uFirst = 0;
    size_t uEnd = pSender->m_connectionLists.size();
    if (szSignal)
    {
        const String strSignal = NormalizeSignature(szSignal);
        if (strSignal.GetCString()[0] != '2')
            return;
        const checked_uint uSignal = pSender->GetMetaObject()->FindSignal(strSignal.GetCString() + 1, true);
        if (!uSignal.bValid || uSignal.uValue >= uEnd)
            return;
        uFirst = uSignal.uValue;
        uEnd = uFirst + 1;
    }

    for (size_t i = uFirst; i < uEnd; ++i)
    {
        ConnectionList* pList = pSender->m_connectionLists[i];
        if (!pList)
            continue;
        std::vector<SharedPtr<SignalConnection>>& connections = pList->m_connections;
        const bool bEmitting = pList->IsEmitting();
        // k moves on only past entries that stay: erasing B from A, B, C brings C to position 1,
        // which is examined next.
        for (size_t k = 0; k < connections.size();)
        {
            SignalConnection* pConnection = connections[k].Get();
            // The receiver is tested first, since an entry cleared during an emission has none
            // left to compare or notify.
            const bool bMatch =
                pConnection && pConnection->pReceiver &&
                (!pReceiver || (pConnection->pReceiver == pReceiver &&
                                (!szMethodText || std::strcmp(pConnection->szSignature, szMethodText) == 0)));
            if (!bMatch)
            {
                ++k;
                continue;
            }
            // Has to run while pReceiver is still set, before the entry is cleared or erased.
            pConnection->pReceiver->ForgetSender(pSender);
            if (bEmitting)
            {
                // The emission reads this list; the entry goes when the emission ends.
                pConnection->pReceiver = nullptr;
                pList->m_bHasRemoved = true;
                ++k;
            }
            else
                connections.erase(connections.begin() + k);
        }
        // During an emission even a list without live entries stays, as DispatchSignal still holds
        // it; Settle frees it.
        if (!bEmitting && connections.empty())
        {
            delete pList;
            pSender->m_connectionLists[i] = nullptr;
        }
    }
}

ConnectionList* Object::GetConnections(uint32_t uIndex) const
{
    return uIndex < m_connectionLists.size() ? m_connectionLists[uIndex] : nullptr;
}

ConnectionList* Object::FindConnections(const char* szSignal) const
{
    if (m_connectionLists.empty() || !szSignal || !szSignal[0])
        return nullptr;
    checked_uint uSignal;
    // A text without the prefix is looked up as it stands and must already be in normal form.
    if (szSignal[0] == '2')
    {
        const String strSignal = NormalizeSignature(szSignal);
        uSignal = GetMetaObject()->FindSignal(strSignal.GetCString() + 1, true);
    }
    else
        uSignal = GetMetaObject()->FindSignal(szSignal, true);
    return uSignal.bValid ? GetConnections(uSignal.uValue) : nullptr;
}

void Object::DispatchSignal(ConnectionList* pList, const Arguments& args)
{
    if (!pList)
        return;
    // Keeps the depth right however the emission ends; the outermost one settles the list.
    struct EmissionScope
    {
        ConnectionList* pList;
        explicit EmissionScope(ConnectionList* p) : pList(p) { ++pList->m_uEmitDepth; }
        // Also runs when a receiver throws. With one nested emission the depth goes 1, 2, 1, 0 and
        // only the last step settles; that may free the list, so nothing may use it after this
        // scope.
        ~EmissionScope()
        {
            if (--pList->m_uEmitDepth == 0)
                Settle(pList);
        }
        EmissionScope(const EmissionScope&) = delete;
        EmissionScope& operator=(const EmissionScope&) = delete;
    } scope(pList);

    // Length and entry are read afresh at every step: receivers may append. No entry is
    // removed while the list is emitted, so the connection outlives the call.
    for (size_t i = 0; i < pList->m_connections.size(); ++i)
    {
        // Appending may move the vector's elements, but the connection itself stays where it is on
        // the heap, so this pointer remains valid.
        const SignalConnection* pConnection = pList->m_connections[i].Get();
        if (!pConnection || !pConnection->pReceiver)
            continue;
        if (pConnection->cKind == '2')
            pConnection->pReceiver->InvokeSignal(pConnection->uMethod, args);
        else
            pConnection->pReceiver->InvokeSlot(pConnection->uMethod, args);
    }
}

void Object::Settle(ConnectionList* pList)
{
    std::vector<SharedPtr<SignalConnection>>& connections = pList->m_connections;
    if (pList->m_bHasRemoved)
    {
        std::erase_if(connections, [](const SharedPtr<SignalConnection>& p) { return !p || !p->pReceiver; });
        pList->m_bHasRemoved = false;
    }
    // A list is kept only while it has both a sender and entries.
    if (pList->m_pSender && !connections.empty())
        return;
    // Clears the sender's table entry before the delete; otherwise the next emission would find a
    // freed list.
    if (pList->m_pSender)
        pList->m_pSender->m_connectionLists[pList->m_uSignal] = nullptr;
    delete pList;
}
