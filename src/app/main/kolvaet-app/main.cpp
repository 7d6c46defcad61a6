/*
 * Runs the shared application on both defaults: empty afterStart, null plays, hence no --play.
 */
#include "app/main/AppMain.h"

int main(int argc, char** argv) {
    return app::runKolvaetApp(argc, argv);
}
