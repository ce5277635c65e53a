#pragma once

#include <cstdint>
#include <vector>

#include "Util/String.h"
#include "object/ConnectionList.h"
#include "object/MetaObject.h"
#include "object/ObjectDeclaration.h"

// The base of every class that sends or receives signals.
//
// An object has a name, outgoing connections (one list per signal that has any), the
// senders connected to it and the objects it owns. Connections are made and removed by
// signature texts with a kind prefix, "2" for a signal and "1" for a slot
// ("2sigClicked()", "1slotProxyUInt()"); a signal may also be connected to a signal of
// the receiver, which is then re-emitted. Emission is synchronous: every connected method
// has run, in the order the connections were made, when the emitter returns.
//
// Subclasses declare their signals and slots with TAMBORO_OBJECT (ObjectDeclaration.h).
//
// Threads: nothing here locks. Connecting, disconnecting, emitting and destroying
// connected objects must not overlap on different threads; emission runs every receiver
// on the emitting thread. A meta object, once built, may be read from any thread.
//
// During an emission any receiver may connect, disconnect, emit again (also the same
// signal) or destroy the sender, itself or other receivers: a connection removed in the
// meantime is not called, one added to the emitted signal is called in that emission
// after the others, and nothing is called on a destroyed object.
class Object
{
public:
    // One pointer per argument of a signal, in parameter order.
    using Arguments = std::vector<void*>;

    explicit Object(const String& strName);
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // ---- The meta-object pattern, in this order ahead of every other virtual operation

    using ObjectClass = Object;
    static constexpr char ObjectClassName[] = "Object";
    static const MetaObject* StaticMetaObject();

    virtual const MetaObject* GetMetaObject() const;
    virtual const char* GetClassName() const;
    // Re-emits the signal, or calls the slot, of that global index with the arguments;
    // false when the class chain has no such index or the vector holds too few pointers.
    // Object itself has neither and answers false.
    virtual bool InvokeSignal(uint32_t uIndex, const Arguments& args);
    virtual bool InvokeSlot(uint32_t uIndex, const Arguments& args);

    // Deletes the owned objects first, then removes every connection to and from this
    // object. Safe during an emission that involves this object.
    virtual ~Object();

    // ---- Name, class and ownership

    String GetName() const { return m_strName; }
    // Renames the object (layout files find windows by their names).
    void SetName(const String& strName) { m_strName = strName; }

    // True when szClassName is this object's class name or, with bRecursive, that of any
    // ancestor class; a null name counts as "".
    bool Inherits(const char* szClassName, bool bRecursive) const;

    // This object will delete pObject when it is destroyed. An object has at most one
    // owner: taking an object owned elsewhere moves it here. Owning oneself or one's own
    // owner (directly or not) is refused. An owned object destroyed by other means leaves
    // its owner's list.
    void TakeOwnership(Object* pObject);
    Object* GetOwner() const { return m_pOwner; }

    // ---- Connections

    // Connects pSender's signal ("2sigX(...)") to pReceiver's slot ("1slotY(...)") or
    // signal ("2sigZ(...)"). Texts are normalised first. True when a connection was made;
    // false, changing nothing, for a null argument, a wrong prefix, a signature missing
    // from the class chain or a method whose parameters are not a leading run of the
    // signal's. Connecting the same pair twice makes two connections.
    //
    // A connection between two objects that cannot be made, because a text has a wrong
    // prefix, names no signal or slot of the class chain or the parameters do not match,
    // is a mistake in the program that would otherwise go unnoticed until the signal is
    // missed: it is written to standard error with both texts and the classes and counted
    // (GetFailedConnectionCount), and a build with TAMBORO_STRICT_CONNECT (the test build)
    // ends the program there. Code that asks whether a method exists connects inside a
    // ConnectProbe instead, where a failure only answers false.
    static bool Connect(Object* pSender, const char* szSignal, Object* pReceiver, const char* szMethod);

    // The connections that could not be made outside a ConnectProbe since the start of the
    // program (of this module's copy of the library).
    static uint64_t GetFailedConnectionCount() noexcept;
    // True in a build where such a connection ends the program.
    static bool FailedConnectionsAreFatal() noexcept;

    // While one exists on a thread, connections that cannot be made on that thread are
    // neither reported nor counted: the caller probes for a method by signature.
    class ConnectProbe
    {
    public:
        ConnectProbe() noexcept;
        ~ConnectProbe();
        ConnectProbe(const ConnectProbe&) = delete;
        ConnectProbe& operator=(const ConnectProbe&) = delete;
    };

    // Removes the matching connections. A null signal stands for every signal of the
    // sender, a null receiver for every receiver, a null method for every method of the
    // receiver; a method needs a receiver. Arguments that name nothing do nothing.
    static void Disconnect(Object* pSender, const char* szSignal, Object* pReceiver, const char* szMethod);

    // The connection list of a global signal index; null when nothing is connected.
    ConnectionList* GetConnections(uint32_t uIndex) const;
    // The connection list of a signal given by its prefixed text ("2sigClicked()"); null
    // when the signal has none or the class has no such signal.
    ConnectionList* FindConnections(const char* szSignal) const;

    // Calls every live connection of the list in order, with the arguments. Uses nothing
    // of the object it is called on, which may be destroyed by a receiver meanwhile.
    static void DispatchSignal(ConnectionList* pList, const Arguments& args);

    // The senders of this object's incoming connections, one entry per connection.
    const std::vector<Object*>& GetSenders() const { return m_senders; }

    // ---- Signature texts

    // The normal form of a prefixed signature: the prefix '1' or '2', then the text with
    // blanks and tabs dropped next to "(", ")", "*" and ",", runs of blanks made one and
    // blanks at either end dropped. A null text, or one not beginning with '1' or '2',
    // gives "".
    static String NormalizeSignature(const char* szText);

    // True when a method with the second signature may receive the first one's
    // arguments: it takes none, all of them, or a leading run that ends at a parameter
    // boundary. Types are compared as texts.
    static bool ArgumentsMatch(const char* szSignal, const char* szMethod);

protected:
    // Dispatches a signal of this object by its global index; what every emitter calls.
    // Allocates nothing when the signal has no connection.
    template <class... A>
    void EmitSignal(uint32_t uIndex, A&... args)
    {
        ConnectionList* pList = GetConnections(uIndex);
        if (!pList)
            return;
        const Arguments argv{ObjectDeclaration::ArgumentPointer(args)...};
        DispatchSignal(pList, argv);
    }

private:
    // Reports a connection that could not be made (see Connect); answers false.
    static bool ConnectFailed(const Object* pSender, const char* szSignal, const Object* pReceiver,
                              const char* szMethod, const char* szReason);
    static void AddConnection(Object* pSender, uint32_t uSignal, Object* pReceiver, char cKind, uint32_t uMethod);
    // Removes one occurrence of pSender from the senders.
    void ForgetSender(Object* pSender);
    void ForgetOwned(Object* pObject);
    // Drops removed entries once no emission runs; frees the list when it is empty or its
    // sender has gone.
    static void Settle(ConnectionList* pList);

    String m_strName;
    bool m_bBeingDestroyed = false;
    std::vector<ConnectionList*> m_connectionLists; // by global signal index; empty until the first connection
    std::vector<Object*> m_senders;
    std::vector<Object*> m_owned;
    Object* m_pOwner = nullptr;
};
