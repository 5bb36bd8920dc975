#include "app/WindowSet.h"

#include <functional>
#include <vector>

#include "exchange/UnitExport.h"
#include "exchange/UnitGroupDef.h"
#include "exchange/UnitImport.h"
#include "shell/UnitAbout.h"
#include "shell/UnitCardSearch.h"
#include "shell/UnitLogin.h"
#include "shell/UnitMain.h"
#include "shell/UnitSearch.h"
#include "shell/UnitUserAdd.h"
#include "shell/recordPlay.h"
#include "transfer/ExportRecList.h"
#include "transfer/UnitCom.h"

namespace {

struct CreatedWindow {
    QWidget* window;
    std::function<void()> clearGlobal;
};
std::vector<CreatedWindow> created;

template <class W>
void create(W*& global) {
    global = new W();
    created.push_back({global, [&global] { global = nullptr; }});
}

}  // namespace

void CreateWindowSet() {
    create(frmMain);
    create(AboutBox);
    create(frmUserAdd);
    create(frmLogin);
    create(frmCom);
    create(frmImport);
    create(frmExport);
    create(frmGroupDef);
    create(SearchPanel);
    create(ExportRec);
    create(CardSearch);
    create(RecordPlayer);
}

void DestroyWindowSet() {
    while (!created.empty()) {
        CreatedWindow last = created.back();
        created.pop_back();
        delete last.window;
        last.clearGlobal();
    }
}

QList<QWidget*> WindowSet() {
    QList<QWidget*> out;
    for (const CreatedWindow& w : created) out.append(w.window);
    return out;
}
