/*
 * Passes a window's user-closed signal to a single receiver by connecting that receiver to a
 * temporary object and emitting from there; the signal without arguments is tried before the one
 * that carries the window.
 */
#include "UI/Native/HostWindowEmitProxy.h"

#include "UI/Native/HostWindow.h"
#include "object/ConnectionList.h"

namespace UI::Native
{
namespace
{
// Connects the proxy's signal to the first live receiver of the window's signal; false
// when the window's signal has none.
bool ConnectToFirstReceiver(HostWindow* pWindow, const char* szWindowSignal, HostWindowEmitProxy* pProxy,
                            const char* szProxySignal)
{
    const ConnectionList* pList = pWindow->FindConnections(szWindowSignal);
    const SignalConnection* pFirst = pList ? pList->GetFirstLive() : nullptr;
    if (!pFirst)
        return false;
    // Puts the stored connection back into the form Connect takes, a kind character followed by
    // the signature.
    const String strMethod = String("%1%2").Arg(pFirst->cKind).Arg(pFirst->szSignature);
    Object::Connect(pProxy, szProxySignal, pFirst->pReceiver, strMethod.GetCString());
    return true;
}
} // namespace

HostWindowEmitProxy::HostWindowEmitProxy(HostWindow* pWindow) : Object(String("%1 Emit Proxy").Arg(pWindow->GetName()))
{
    if (ConnectToFirstReceiver(pWindow, "2sigUserClosed()", this, "2sigUserClosed()"))
    {
        // Nothing after this emission touches pWindow, since the receiver may have deleted it.
        sigUserClosed();
        return;
    }
    if (ConnectToFirstReceiver(pWindow, "2sigUserClosed(Native::HostWindow*)", this,
                               "2sigUserClosed(Native::HostWindow*)"))
        sigUserClosed(pWindow);
}
} // namespace UI::Native
