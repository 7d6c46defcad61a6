// Event notifications: named queues of notes that the connections of one database exchange. A note carries
// an event name and optional parameter text. It reaches a queue directly (send to queues by name) or through
// an event that the queue registered for: "TableModified" (rows of a table changed), "Commit", "SyncComplete"
// and events declared by the users. A reader takes the oldest note of its own queue, waiting up to a
// time-out with the engine mutex released, and reads the parameters of the note in hand.
//
// Nothing is persisted: the state of a database lives from the first use until cvDropAllEventState, which
// the release of the database object calls. Every function here runs under the engine mutex (the cv*Event*
// entries of the programming interface take it themselves) and posts its errors into the current request.
//
// Codes: -1263 queue not found, -1264 invalid name, -1265 name exists, -1266 read timed out or cancelled,
// -1267 parameter not available, -771 undeclared event, -141 unknown table, -148 unknown qkevent command,
// -146 a user's note did not fit a full queue, -735 a user's note with more than 468 bytes of parameters;
// warnings 101 name cut, 139 duplicate parameter, 146 a note of the engine's own events dropped by a full
// queue, 147 notes discarded at destroy, 148 no queue matched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/CVError.h"

struct CVDatabase;


constexpr size_t kCVEventNameMax = 32;
constexpr uint32_t kCVEventQueueCapacity = 100;
constexpr size_t kCVEventParmMax = 468;
constexpr uint32_t kCVEventReadDefaultMs = 5000;

// --- Entries of the programming interface: enter the engine with ctx, check the connection (-108), run,
// leave. Names are NUL-terminated; an empty parameter text counts as none. ---
[[nodiscard]] bool cvCreateEventQueue(CVContext* ctx, const char* queueName);
[[nodiscard]] bool cvDropEventQueue(CVContext* ctx, const char* queueName);
[[nodiscard]] bool cvAddEventName(CVContext* ctx, const char* eventName);
// Registers (register true) or unregisters the caller's queue (null or empty: its default queue "@id=<slot>",
// which registering creates) for an event; objectName is the table of "TableModified" ("*" or null: all).
[[nodiscard]] bool cvSubscribeQueueToEvent(CVContext* ctx, const char* eventName, const char* objectName, const char* queueName,
                             bool registerQueue);
// Sends a note to every queue of that name ("*": all queues); returns the number of queues reached.
uint32_t cvPostToEventQueue(CVContext* ctx, const char* queueName, const char* eventName, const char* parameters);
// Raises a declared user event; returns the number of notes delivered.
uint32_t cvRaiseEvent(CVContext* ctx, const char* eventName, const char* parameters);
// Reads the next note of the caller's queue, waiting up to timeoutMs (0 polls, 0xFFFFFFFF waits without
// limit) with the engine mutex released. True with the note's event name in buffer (cut to size - 1 and
// terminated; a null buffer or size 0 copies nothing); false with -1266 on time-out or cancel.
[[nodiscard]] bool cvWaitForEvent(CVContext* ctx, const char* queueName, char* buffer, size_t size, uint32_t timeoutMs);
// The named parameter ("*": the whole text) of the note in hand; false with -1267.
[[nodiscard]] bool cvGetEventParameter(CVContext* ctx, const char* queueName, const char* parameterName, char* buffer, size_t size);
// Wakes the waiting readers of the queues of that name ("*": all); returns the number of queues matched.
uint32_t cvWakeEventQueue(CVContext* ctx, const char* queueName);

// --- The built-in SQL function: command and two arguments as counted texts; *result gets the result text.
// An unknown command posts -148 and gives "?". ---
void qkevent(const char* command, size_t commandLength, const char* argument1, size_t length1, const char* argument2,
             size_t length2, std::string* result);

// --- Engine-internal operations (engine mutex held, current request on a connection of db) ---
// Raised by every insert, update and delete of a user table with count 1: fires one "TableModified" note
// per statement (when the context's rows-affected count, result word 2, is 0 or cleared) and adds count.
void cvFireTableModified(CVDatabase* db, uint16_t tableHandle, uint32_t rowCount);
// After every successful commit / at the end of a synchronisation: a note without parameters.
void cvFireCommit(CVDatabase* db);
void cvFireSyncComplete(CVDatabase* db);
// Destroys every queue owned by the connection slot (its close).
void cvDropConnectionQueues(CVDatabase* db, uint8_t slot);
// Forgets the "TableModified" registrations of a table handle (the table was dropped).
void cvEventTableDropped(CVDatabase* db, uint16_t tableHandle);
// Destroys every queue, declared name and registration of the database (its release).
void cvDropAllEventState(CVDatabase* db);
// Number of notes held by the caller-owned queue (tests and diagnostics); -1 when there is none.
[[nodiscard]] int cvEventQueueNoteCount(CVDatabase* db, uint8_t owner, const char* queueName);
