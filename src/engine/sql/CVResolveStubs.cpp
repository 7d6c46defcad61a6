// Placeholders for the compile-time name lookup of the plan operators that is not written yet: nothing is
// found, so the compiler reports the name as unknown.
#include "engine/sql/CVRowSource.h"

void CVSelectSource::ResolveColumn(CVColumnLookup*) {}
void CVSelectSource::ResolveColumnInScope(CVColumnLookup*) {}
void CVSelectSource::BindExpressions(CVCompiler*) {}
void CVTableSourceBase::ResolveColumn(CVColumnLookup*) {}
void CVTableSourceBase::ResolveColumnInScope(CVColumnLookup*) {}
void CVIndexScanSource::BindExpressions(CVCompiler*) {}
void CVFilterSource::BindExpressions(CVCompiler*) {}
void CVJoinSource::BindExpressions(CVCompiler*) {}
void CVUnionAllSource::BindExpressions(CVCompiler*) {}
bool cvLookupMatchesQualifier(const CVColumnLookup*, const CVName&) { return false; }
bool cvLookupMatchesColumn(const CVColumnLookup*, const char*, size_t) { return false; }
