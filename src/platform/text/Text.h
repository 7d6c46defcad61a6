// The text library's public header: UTF conversion, case mapping, comparison, trimming, hashing, number readers.
#pragma once

#include "platform/text/NumberParse.h"
#include "platform/text/TextOps.h"
#include "platform/text/Utf.h"
