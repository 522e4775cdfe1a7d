// The game in a browser page: see src/web/WebApp.h. main() only starts the page; the browser's event
// loop runs the game from then on.
#include "web/WebApp.h"

int main() {
    web::startPage();
    return 0;
}
