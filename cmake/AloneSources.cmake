# Library files that compile as translation units of their own, outside the batches of kolvaet_unity_sources
# (cmake/KolvaEt.cmake), paths from the top of the tree. A file goes here when a file-local name of it (a
# static function, a name in an anonymous namespace, a constant) is also defined by another file of its batch
# and the two are not the same helper.
set(KOLVAET_ALONE_SOURCES
  src/messaging/client/ClientConfigModified.cpp
  src/messaging/client/queues/ServerQueueDispatch.cpp
  src/messaging/client/transport/HttpCookieStore.cpp
  src/messaging/client/transport/TMPacket.cpp
  src/messaging/pim/records/RepeatingField.cpp
  src/messaging/pim/records/XMLRecord.cpp
  src/messaging/pim/store/Attachments.cpp
  src/messaging/pim/store/ClientQueueTable.cpp
  src/messaging/pim/store/EmailItems.cpp
  src/messaging/pim/store/SettingsTable.cpp
  src/messaging/pim/store/apps/UpgradeSpinner.cpp
  src/messaging/pim/store/apps/WidgetRecords.cpp
  src/messaging/pim/store/apps/WidgetStatus.cpp
  src/messaging/pim/xml/WBXMLTokenizer.cpp
  src/objectlayer/json/ZYRJsonStreamParser.cpp
)
