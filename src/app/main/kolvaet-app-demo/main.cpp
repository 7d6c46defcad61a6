/*
 * Runs the shared application with an empty afterStart and the plays that --play names.
 */
#include "app/main/AppMain.h"
#include "app/main/plays/PlaySequences.h"

int main(int argc, char** argv) {
    return app::runKolvaetApp(argc, argv, {}, &app::PlaySequences::options());
}
