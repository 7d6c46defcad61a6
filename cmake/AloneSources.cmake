# Library and test files that compile as translation units of their own, outside the batches of
# kolvaet_unity_sources (cmake/KolvaEt.cmake), paths from the top of the tree. A file goes here when a file-local
# name of it (a static function, a name in an anonymous namespace, a constant) is also defined by another file of
# its batch and the two are not the same helper.
set(KOLVAET_ALONE_SOURCES
  src/engine/core/CVParmList.cpp
  src/engine/core/tables/CVRowDirectory.cpp
  src/engine/core/tables/CVRowImage.cpp
  src/engine/core/values/CVConvert.cpp
  src/engine/core/values/CVValue.cpp
  src/engine/sql/CVCompileGrouping.cpp
  src/engine/sql/CVCompileStatement.cpp
  src/engine/sql/CVDdlExecute.cpp
  src/engine/sql/CVEvalFunctions.cpp
  src/engine/sql/CVEvaluate.cpp
  src/engine/sql/CVKeyset.cpp
  src/engine/sql/CVOperatorTyping.cpp
  src/engine/sql/CVParser.cpp
  src/engine/sql/CVParserDdl.cpp
  src/engine/sql/CVRowOps.cpp
  src/engine/sync/CVSyncUpload.cpp
  tests/engine/sql/ParserTest.cpp
)
