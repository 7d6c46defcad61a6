# Library files that compile as translation units of their own, outside the batches of kolvaet_unity_sources
# (cmake/KolvaEt.cmake), paths from the top of the tree. A file goes here when a file-local name of it (a
# static function, a name in an anonymous namespace, a constant) is also defined by another file of its batch
# and the two are not the same helper.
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
  src/objectlayer/db/ZYRDatabaseDelegateIndexes.cpp
  src/objectlayer/db/sync/ZYRDatabaseDelegateLogin.cpp
  src/objectlayer/db/sync/ZYRDatabaseDelegateSync.cpp
  src/objectlayer/db/sync/ZYRSynchronizationGroupImpl.cpp
  src/objectlayer/db/sync/zyr_qk_db_DatabaseManagerSync.cpp
  src/objectlayer/db/zyr_qk_db_BigDataUtil.cpp
  src/objectlayer/db/zyr_qk_db_BigStringImpl.cpp
  src/objectlayer/json/ZYRJsonStreamParser.cpp
  src/objectlayer/persistence/ZYRAbstractLocalEntity.cpp
  src/objectlayer/persistence/ZYRAbstractLocalEntityCascade.cpp
  src/objectlayer/persistence/ZYRAbstractStructure.cpp
  src/objectlayer/persistence/ZYREntityDelegate.cpp
  src/objectlayer/persistence/ZYRLocalEntityDelegate.cpp
  src/objectlayer/persistence/ZYRLocalKeyGenerator.cpp
  src/objectlayer/query/ZYRStatementBuilderConditions.cpp
  src/objectlayer/query/ZYRStatementBuilderRBS.cpp
  src/objectlayer/query/ZYRStatementBuilderSearch.cpp
  src/objectlayer/util/ZYRDateUtil.cpp
  src/objectlayer/vault/ZYRLoginCredentials.cpp
)
