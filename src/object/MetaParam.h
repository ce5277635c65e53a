#pragma once

// One parameter of a signal or slot, as its class declares it.
struct MetaParam
{
    const char* szName; // "uID"; "(null)" for a parameter declared without a name
    const char* szType; // the type text exactly as in the signature: "uint", "const String&"
};
