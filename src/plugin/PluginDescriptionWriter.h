#pragma once

#include "plugin/PluginCoreRecords.h"

#include <cstdint>

// Operations 0 and 24: the product's description for hosts and the definition queries.
class PluginDescriptionWriter
{
public:
    // Fills the description named in the request from the definition of its configuration
    // text (registering the factory when the text is new); 0, or 5 for a missing record or
    // description.
    static int32_t DescribePlugin(DescribeRequest* pRequest);
    // Answers a definition query about the instance's definition; 0, 5 for a missing
    // buffer or 6 for an unknown sub-operation.
    static int32_t DefinitionQuery(PluginCore* pInstance, DefinitionQueryRecord* pRecord);
};
