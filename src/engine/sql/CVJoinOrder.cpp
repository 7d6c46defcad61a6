#include "engine/sql/CVPlanner.h"

void cvReorderJoins(CVStatementCompiler*, CVSelectSource*) {}
