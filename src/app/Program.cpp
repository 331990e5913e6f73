#include "app/Program.h"

#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "app/WindowLinks.h"
#include "contents/MergeThread.h"
#include "contents/Unit7.h"
#include "contents/Unit8.h"
#include "core/Failures.h"
#include "core/SelfUpdate.h"
#include "core/Startup.h"
#include "core/StartupCleanup.h"
#include "core/Unit1.h"
#include "core/Unit14.h"
#include "core/Unit15.h"
#include "core/Unit16.h"
#include "core/Unit17.h"
#include "core/Unit22.h"
#include "shops/Unit26.h"
#include "core/Unit3.h"
#include "core/Unit30.h"
#include "core/Unit33.h"
#include "core/domain/Session.h"
#include "download/DownloadThread.h"
#include "download/Unit11.h"
#include "download/Unit19.h"
#include "download/Unit29.h"
#include "entry/Unit10.h"
#include "exchange/RestoreAtStart.h"
#include "exchange/ImportSteps.h"
#include "exchange/Unit18.h"
#include "exchange/Unit20.h"
#include "exchange/Unit21.h"
#include "exchange/Unit24.h"
#include "platform/net/Deploy.h"
#include "platform/os/CutOffSaves.h"
#include "platform/os/Files.h"
#include "platform/os/System.h"
#include "printing/Unit13.h"
#include "printing/Unit5.h"
#include "shops/Unit2.h"
#include "shops/Unit31.h"
#include "shops/Unit4.h"
#include "shops/Unit6.h"
#include "shops/Unit9.h"
#include "shops/Unitqr.h"
#include "waybill/Unit12.h"
#include "waybill/Unit27.h"
#include "waybill/domain/NumberStore.h"
#include "printing/Unit28.h"
namespace qlk::app {

namespace {

// Each created window's global, newest last, so they can be destroyed and cleared in reverse.
std::vector<std::function<void()>>& Destroyers() {
    static std::vector<std::function<void()>> destroyers;
    return destroyers;
}

// The run's session, made before the windows and let go after them.
std::unique_ptr<qlk::core::Session>& RunSession() {
    static std::unique_ptr<qlk::core::Session> session;
    return session;
}

template <typename T, typename... Arguments>
void Create(T*& global, Arguments&... arguments) {
    Destroyers().push_back([&global] {
        delete global;
        global = nullptr;
    });
    try {
        Application->CreateForm(global, arguments...);
    } catch (const std::exception& e) {
        Application->HandleException(e);
    }
}

}  // namespace

void CreateForms() {
    ConnectWindows();
    qlk::core::BeginRun();
    qlk::core::InstallFailureReporting();
    RunSession() = std::make_unique<qlk::core::Session>();
    Create(Form1, *RunSession());
    Create(Form15);
    Create(Form2);
    Create(Form17);
    Create(Form3);
    Create(Form4);
    Create(Form5);
    Create(Form6);
    Create(Formqr);
    Create(Form7);
    Create(Form8);
    Create(Form9);
    Create(Form10);
    Create(Form11);
    Create(Form12);
    Create(Form13);
    Create(Form14);
    Create(Form16);
    Create(Form18);
    Create(Form19);
    Create(Form20);
    Create(Form21);
    Create(Form24);
    Create(Form26);
    Create(Form27);
    Create(Form28);
    Create(Form29);
    Create(Form30);
    Create(Form31);
    Create(Form33);
    if (Form1) qlk::exchange::UndoCutOffImportsAtStart(*Form1);
    // What the cut-off runs of ended programs left is taken out by now.
    if (Form1 && Form1->ADOConnection2->Connected()) qlk::waybill::RemoveEndedLives(*Form1->ADOConnection2);
    if (Form1) Form1->RebuildCutOffContents();
    // A template save cut off by a kill leaves its temporary file beside the template.
    if (Form1) qlk::os::RemoveCutOffSaves(Form1->AppDir + "rept", std::chrono::minutes(10));
    // So does a print batch to a file, whose pages go on growing its file while it runs.
    if (Form1) qlk::os::RemoveCutOffPrints(Form1->AppDir + "pdf", std::chrono::minutes(10));
    // The windows are made: the start's clean-up runs beside them.
    qlk::core::StartStartupCleanup();
    qlk::contents::RunOwedMerge();
}

void DestroyForms() {
    // Runs still going end their step before the windows they report to go away; a download
    // may start a merge, so it goes first.
    qlk::core::StopStartupCleanup();
    if (Form1) {
        qlk::download::StopDownloadRun(Form1->Download.DownloadThread);
        Form1->StopMergeRun();
    }
    auto& destroyers = Destroyers();
    while (!destroyers.empty()) {
        auto destroy = std::move(destroyers.back());
        destroyers.pop_back();
        destroy();
    }
    delete Form22;
    Form22 = nullptr;
    RunSession().reset();
}

int RunProgram(const std::function<void()>& messageLoop) {
    try {
        Application->Initialize();
        LoadDeploy(qlk::os::ProgramDir());
        Form22 = new TForm22(Application);
        qlk::os::InstanceLock instance(kInstanceName);  // held until the program ends
        if (!instance.Acquired() && ParamStr(1).empty()) {
            Application->MessageBox("软件在此之前已经启动，请点击屏幕下方任务栏中的图标恢复显示！", "Quillark打印",
                                    MB_OK);
            DestroyForms();
            return 0;
        }
        // Before any connection opens: a restore cut off in its switch is finished first, and
        // while it cannot be the program does not go on.
        if (!qlk::exchange::FinishRestoreAtStart(qlk::os::ProgramDir())) {
            DestroyForms();
            return 0;
        }
        if (qlk::core::FinishInterruptedUpdate(qlk::os::ProgramDir())) {
            DestroyForms();
            return 0;
        }
        Form22->Show();
        Form22->Repaint();
        Form22->LoginReady = 0;
        Form22->Timer1->SetEnabled(true);
        Application->SetTitle("Quillark订单管理系统");
        CreateForms();
        if (messageLoop)
            messageLoop();
        else
            Application->Run();
    } catch (const std::exception& e) {
        Application->HandleException(e);
    }
    // The windows and the session hold Qt objects (grid models, pages and their profile): they go
    // while the application still exists, in that order.
    DestroyForms();
    return 0;
}

}  // namespace qlk::app
