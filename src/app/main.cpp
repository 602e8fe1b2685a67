#include <QTimer>

#include "data/TFDM.h"
#include "ui/Boxes.h"
#include "ui/Guard.h"
#include "ui/TFMain.h"

// Order matters: the data module (and its schema set-up) first, then the main window, whose
// first show reads the scan settings before any tick; then the loop until a confirmed close.
int main(int argc, char** argv) {
  UlakhanApplication app(argc, argv);
  MessageBoxPrompts boxes;
  prompts::install(&boxes);

  TFDM dm;
  guarded([&] { dm.DataModuleCreate(); });

  int rc = 0;
  {
    TFMain window(dm);
    // Start-up timing hook: leave at the first turn of the loop after the first show.
    bool leave = false;
    if (qEnvironmentVariableIntValue("ULAKHAN_EXIT_AFTER_SHOW") == 1)
      QTimer::singleShot(0, &app, [&leave] {
        leave = true;
        QCoreApplication::exit(0);
      });
    window.show();
    if (!leave) rc = app.exec();
  }
  prompts::install(nullptr);
  return rc;
}
