// The publication filter text lives with the SQL layer, whose DDL checks article texts with it.
#pragma once

#include "engine/sql/CVPublicationFilterText.h"
