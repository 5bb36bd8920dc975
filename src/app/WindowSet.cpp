/*
 * Keeps a table of window slots, one per global window pointer, in a fixed order. It also records
 * in created which slots have been made and in what order. CreateLoginWindows makes the slots
 * flagged forLogin, and CreateOtherWindows or CreateWindowSet make whatever is not yet made, so
 * each slot is made at most once whatever the order of these calls. DestroyWindowSet walks created
 * backwards, deleting each window through its global and nulling it. WindowSet answers the made
 * windows in table order, not in creation order.
 */
#include "app/WindowSet.h"

#include <algorithm>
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

struct Slot {
    bool forLogin;                      // made before the login paints
    std::function<QWidget*()> make;     // makes the window and sets its global
    std::function<QWidget*()> current;  // the global
    std::function<void()> clear;
};

template <class W>
Slot slot(W*& global, bool forLogin) {
    // The lambdas capture the global itself by reference, so current always reads its present
    // value and clear resets the pointer every other file sees.
    return {forLogin, [&global] { return global = new W(); }, [&global] { return global; },
            [&global] { global = nullptr; }};
}

// The fixed order of the set.
const std::vector<Slot>& windowSlots() {
    static const std::vector<Slot> all = {
        slot(frmMain, true),    slot(AboutBox, false),    slot(frmUserAdd, true),
        slot(frmLogin, true),   slot(frmCom, false),      slot(frmImport, false),
        slot(frmExport, false), slot(frmGroupDef, false), slot(SearchPanel, false),
        slot(ExportRec, false), slot(CardSearch, false),  slot(RecordPlayer, false)};
    return all;
}

// The slots made, in their order of creation.
std::vector<const Slot*> created;

void createWhere(const std::function<bool(const Slot&)>& wanted) {
    for (const Slot& s : windowSlots()) {
        if (!wanted(s) || std::find(created.begin(), created.end(), &s) != created.end()) continue;
        s.make();
        created.push_back(&s);
    }
}

}  // namespace

void CreateWindowSet() {
    createWhere([](const Slot&) { return true; });
}

void CreateLoginWindows() {
    createWhere([](const Slot& s) { return s.forLogin; });
}

void CreateOtherWindows() {
    // Only alongside the main window: never a set without it.
    if (created.empty()) return;
    createWhere([](const Slot& s) { return !s.forLogin; });
}

void DestroyWindowSet() {
    while (!created.empty()) {
        const Slot* last = created.back();
        created.pop_back();
        delete last->current();
        last->clear();
    }
}

QList<QWidget*> WindowSet() {
    QList<QWidget*> out;
    for (const Slot& s : windowSlots())
        if (std::find(created.begin(), created.end(), &s) != created.end()) out.append(s.current());
    return out;
}
