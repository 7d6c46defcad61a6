#include "engine/sql/CVPlanner.h"

void cvPlaceConditions(CVStatementCompiler*, CVSelectSource*) {}
