/*
 * Fixes the byte layout of the block that DescribePlugin fills from a PluginDefinition. It holds
 * character arrays, four-byte numbers and 16-byte identifiers, with no pointers, so the layout
 * does not depend on the pointer size. The assertions at the end stop the build when a field
 * moves.
 */
#pragma once

#include <cstddef>
#include <cstdint>

// What operation 0 tells a host about the product before any instance exists, 4536 bytes.
// Texts are zero-terminated; flags are 0 or 1; codes are four characters, the first in the
// most significant byte.
struct PluginDescription
{
    // A text field holds one byte less than its size, here 63, because the last place is kept for
    // the zero.
    char szMakerName[64];
    char szMakerFullName[256];
    char szIdentifierPrefix[256];
    char szProductName[64];
    char szProductDisplayName[64];
    char szMakerProductName[256];
    char szVersionText[64];
    // The seven texts above add up to 1024 bytes, so the numbers start on a four-byte boundary
    // without padding.
    uint32_t uVersionNumber;
    uint32_t uBuildNumber;
    uint32_t uNumberA;
    uint32_t uNumberB;
    // Flags take four bytes each, which keeps the fields after them aligned.
    uint32_t bOptionA;
    uint32_t bOptionB;
    uint32_t bOptionC;
    uint32_t uAuxOutputCount;
    uint32_t bOptionD;
    uint32_t bOptionE;
    uint32_t bOptionF;
    uint32_t uEditorWidth;
    uint32_t uEditorHeight;
    char szHelpFilePath[1024];
    // Signed, because a definition may answer -1, the base class's default.
    int32_t nNumberD;
    char szExtraText1[64];
    uint32_t uNumberE;
    // Copied byte for byte in table order, unlike the codes, which are stored as integers.
    uint8_t idClassA[16];
    uint8_t idClassB[16];
    uint8_t idClassC[16];
    // Codes lie in the machine's byte order: on a little-endian machine "Krvn" is found in memory
    // as n, v, r, K.
    uint32_t uMakerProductCode;
    // One text with line breaks between the names; a list over 1023 bytes loses its end.
    char szMakerNameList[1024];
    uint32_t uMakerCode;
    char szProductNameList[1024];
    uint32_t uPluginCode1;
    uint32_t uPluginCode2;
    uint32_t uPluginCode3;
    uint32_t uPluginCode4;
    uint32_t uPluginCode5;
    uint32_t uProductCodeUpper;
    uint32_t uProductCode;
    uint32_t uNumberF;
    uint32_t bOptionH;
    uint32_t bOptionI;
    // Comes after H and I, not after F: the position in the struct counts, not the letter.
    uint32_t bOptionG;
    char szExtraText2[64];
    char szExtraText3[64];
    uint32_t uComponentType;
    uint32_t uComponentMaker;
    uint32_t uComponentSubtype;
    char szExtraText4[64];
    uint32_t uSecondMakerCode;
    uint32_t uSecondProductCode;
    // Kept apart from the other numbers at the very end: offset 4532 plus 4 bytes gives the full
    // 4536.
    uint32_t uNumberC;
};

// The block is supplied through the request, so a larger struct here would make the writer run
// past the end of a block of the agreed size.
static_assert(sizeof(PluginDescription) == 4536);
// Plugin codes 2 to 4 are not listed: codes 1 and 5, at 4276 and 4292, leave room between them for
// exactly three four-byte fields.
static_assert(
    offsetof(PluginDescription, szMakerFullName) == 64 && offsetof(PluginDescription, szIdentifierPrefix) == 320 &&
    offsetof(PluginDescription, szProductName) == 576 && offsetof(PluginDescription, szProductDisplayName) == 640 &&
    offsetof(PluginDescription, szMakerProductName) == 704 && offsetof(PluginDescription, szVersionText) == 960 &&
    offsetof(PluginDescription, uVersionNumber) == 1024 && offsetof(PluginDescription, uBuildNumber) == 1028 &&
    offsetof(PluginDescription, uNumberA) == 1032 && offsetof(PluginDescription, uNumberB) == 1036 &&
    offsetof(PluginDescription, bOptionA) == 1040 && offsetof(PluginDescription, bOptionB) == 1044 &&
    offsetof(PluginDescription, bOptionC) == 1048 && offsetof(PluginDescription, uAuxOutputCount) == 1052 &&
    offsetof(PluginDescription, bOptionD) == 1056 && offsetof(PluginDescription, bOptionE) == 1060 &&
    offsetof(PluginDescription, bOptionF) == 1064 && offsetof(PluginDescription, uEditorWidth) == 1068 &&
    offsetof(PluginDescription, uEditorHeight) == 1072 && offsetof(PluginDescription, szHelpFilePath) == 1076 &&
    offsetof(PluginDescription, nNumberD) == 2100 && offsetof(PluginDescription, szExtraText1) == 2104 &&
    offsetof(PluginDescription, uNumberE) == 2168 && offsetof(PluginDescription, idClassA) == 2172 &&
    offsetof(PluginDescription, idClassB) == 2188 && offsetof(PluginDescription, idClassC) == 2204 &&
    offsetof(PluginDescription, uMakerProductCode) == 2220 && offsetof(PluginDescription, szMakerNameList) == 2224 &&
    offsetof(PluginDescription, uMakerCode) == 3248 && offsetof(PluginDescription, szProductNameList) == 3252 &&
    offsetof(PluginDescription, uPluginCode1) == 4276 && offsetof(PluginDescription, uPluginCode5) == 4292 &&
    offsetof(PluginDescription, uProductCodeUpper) == 4296 && offsetof(PluginDescription, uProductCode) == 4300 &&
    offsetof(PluginDescription, uNumberF) == 4304 && offsetof(PluginDescription, bOptionH) == 4308 &&
    offsetof(PluginDescription, bOptionI) == 4312 && offsetof(PluginDescription, bOptionG) == 4316 &&
    offsetof(PluginDescription, szExtraText2) == 4320 && offsetof(PluginDescription, szExtraText3) == 4384 &&
    offsetof(PluginDescription, uComponentType) == 4448 && offsetof(PluginDescription, uComponentMaker) == 4452 &&
    offsetof(PluginDescription, uComponentSubtype) == 4456 && offsetof(PluginDescription, szExtraText4) == 4460 &&
    offsetof(PluginDescription, uSecondMakerCode) == 4524 && offsetof(PluginDescription, uSecondProductCode) == 4528 &&
    offsetof(PluginDescription, uNumberC) == 4532);
