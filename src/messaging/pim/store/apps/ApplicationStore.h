// The public header of the message store's application tables: records, single fields, files and caches, and
// workflows. Include this one.
#pragma once

#include "messaging/pim/store/apps/ApplicationFileMigrations.h"
#include "messaging/pim/store/apps/ApplicationMigrations.h"
#include "messaging/pim/store/apps/UpgradeSpinner.h"
#include "messaging/pim/store/apps/WidgetFiles.h"
#include "messaging/pim/store/apps/WidgetRecords.h"
#include "messaging/pim/store/apps/WidgetStatements.h"
#include "messaging/pim/store/apps/WidgetStatus.h"
#include "messaging/pim/store/apps/Workflows.h"
