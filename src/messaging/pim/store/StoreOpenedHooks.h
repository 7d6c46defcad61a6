// Work that runs at the end of every successful open of the message store, after the schema is current: the
// store's users register it here instead of the open path knowing each of them.
#pragma once

// Runs on the opening thread with the store lock held; the store is open and usable (store operations called from
// it find it open). It must not close the store.
using StoreOpenedHook = void (*)();

// Registers the hook; registering one function twice keeps one entry. Hooks run in the order of registration.
void RegisterStoreOpenedHook(StoreOpenedHook hook);
// Runs every registered hook (the open path).
void RunStoreOpenedHooks();
