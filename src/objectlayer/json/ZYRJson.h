// The object layer's JSON value model in one include: values, conversions and the writer.
#pragma once

#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/json/ZYRJsonException.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/json/ZYRJsonPrimitives.h"
#include "objectlayer/json/ZYRJsonValue.h"
#include "objectlayer/json/ZYRJsonWriter.h"
