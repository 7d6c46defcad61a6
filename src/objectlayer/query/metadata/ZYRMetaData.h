// The metadata model in one include: attribute, operation, parameter, class, entity, index, package, database and
// service records, their maps, the lookup exceptions, the test-criteria base, and the builder of the generated
// metadata over descriptor tables.
#pragma once

#include "objectlayer/query/metadata/ZYRAttributeMap.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaData.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRClassMap.h"
#include "objectlayer/query/metadata/ZYRClassMetaData.h"
#include "objectlayer/query/metadata/ZYRClassMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRClassReference.h"
#include "objectlayer/query/metadata/ZYRCompositeTest.h"
#include "objectlayer/query/metadata/ZYRDatabaseMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaData.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRIndexMetaData.h"
#include "objectlayer/query/metadata/ZYRMetaDataBuilder.h"
#include "objectlayer/query/metadata/ZYRMetaDataDescriptors.h"
#include "objectlayer/query/metadata/ZYRMetaDataExceptions.h"
#include "objectlayer/query/metadata/ZYROperationMap.h"
#include "objectlayer/query/metadata/ZYROperationMetaData.h"
#include "objectlayer/query/metadata/ZYRPackageMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRParameterMetaData.h"
#include "objectlayer/query/metadata/ZYRPersonalizationMetaData.h"
#include "objectlayer/query/metadata/ZYRRelationshipMetaData.h"
#include "objectlayer/query/metadata/ZYRServiceMap.h"
#include "objectlayer/query/metadata/ZYRServiceMetaData.h"
#include "objectlayer/query/metadata/ZYRTestCriteria.h"
