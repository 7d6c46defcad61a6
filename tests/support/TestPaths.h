// The checkout's folders and this build's programs that test programs read at run time. A program gives the ones
// it uses with kolvaet_test_paths() in its CMakeLists.txt, which defines them in a generated file of its own; one
// that it does not give fails to link. They are not compile definitions, so that the test files compile the same
// in every checkout and a clone in another folder finds them in the compiler cache.
#pragma once

namespace testpaths {

// Folders and files of the checkout.
extern const char* const demoModelDir;         // src/packages: the packages' models, for the demo back end
extern const char* const demoDataDir;          // tools/demoserver/data: the demo data set
extern const char* const demoSettingsFile;     // tests/app/e2e/demo-settings.json
extern const char* const appSourceDir;         // src/app
extern const char* const sqlCorpusDir;         // the SQL fuzz target's corpus
extern const char* const kolvaModelDir;        // src/packages/kolva/model
extern const char* const cmktModelDir;         // src/packages/cmkt/model
extern const char* const codegenTestModelDir;  // the code generator's test model
extern const char* const lsanQtSuppressions;   // cmake/lsan-qt.supp
extern const char* const runScript;            // scripts/run.sh
extern const char* const docsDir;              // docs: the pages

// Programs of this build.
extern const char* const appProgram;           // kolvaet-app
extern const char* const appDemoProgram;       // kolvaet-app-demo, the application with the demo's plays
extern const char* const demoServerProgram;    // kolvaet-demo-server
extern const char* const demoProgram;          // kolvaet-demo
extern const char* const scenarioAppProgram;   // the process tests' scripted application
extern const char* const sqlShellProgram;      // kolvaet-sql
extern const char* const syncServerProgram;    // syncserver
extern const char* const msgServerProgram;     // msgserver
extern const char* const msgDeviceProgram;     // msgdevice
extern const char* const dbdumpProgram;        // dbdump
extern const char* const codegenProgram;       // kolvaet-codegen

}  // namespace testpaths
