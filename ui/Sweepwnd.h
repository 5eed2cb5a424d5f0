// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <functional>
#include <memory>
#include <vector>

#include "series/SweepRunner.h"
#include "stats/SweepTable.h"
#include "ui/StudyRunner.h"
#include "ui/SweepResults.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTimer;
class TKeyPicker;
class TOverridesField;

// Starts a sweep of the scenario folder's war.ini: one key of a section, or
// several (every combination of their values, as kelmora-batch's several
// --sweep), takes each of the values in turn, with fixed changes of other
// keys (--set) for all the variants; every variant runs the same runs of the
// counter-based generator under one seed. The runs go on every usable core
// (TStudyThread) while the window stays live, with the progress shown; when
// all have ended the sweep is handed to OnFinished. The variants run round
// by round (TRoundSweep): "Отмена" or the close box stops the runs under way
// and keeps the complete rounds, which every variant holds alike, so their
// comparison is a whole sweep of that many runs; it is handed to OnFinished
// marked as interrupted after k of N. The scenario folder is taken at the start, so opening another one
// meanwhile changes nothing of the sweep.
class TSweepDialog : public QDialog {
    Q_OBJECT
public:
    explicit TSweepDialog(QWidget* parent = nullptr);
    // Stops a sweep still running and waits for its threads.
    ~TSweepDialog() override;

    // The threads of the next sweep; the usable cores unless set.
    void SetThreads(int threads) { threadCount = threads; }

    // Reads and checks the fields, then starts the runs. False, with the
    // reason in ErrorText() and on the dialog, when a field or an override
    // is refused or another study runs; nothing runs then.
    bool StartSweep();
    bool IsRunning() const { return running; }
    const QString& ErrorText() const { return errorText; }
    // The comparison of the last finished sweep, in variant order.
    const std::vector<TSweepRow>& Rows() const;
    // The last finished sweep, null before.
    std::shared_ptr<const TSweepResults> Results() const { return results; }
    // Any time: stops the runs under way; the complete rounds are kept and
    // handed to OnFinished once the runs have ended.
    void CancelSweep();
    // Told once a sweep has finished or was stopped after a complete round,
    // on the user-interface thread.
    std::function<void(std::shared_ptr<const TSweepResults> results)> OnFinished;

    // Checks the key and the values against the scenario as they are typed:
    // the reason of a refusal, in Russian, or empty.
    QString CheckTyped();

    TKeyPicker* Picker;     // the keys of the scenario, with values and units
    QLabel* CheckLabel;     // what CheckTyped found
    QLineEdit* KeyEdit;     // SECTION.KEY
    QLineEdit* ValuesEdit;  // V1,V2,...
    // Keys swept besides, one "SECTION.KEY=V1,V2,..." a line: every
    // combination of their values runs, as with several --sweep.
    QPlainTextEdit* MoreKeysEdit;
    // Moves the key and values typed into MoreKeysEdit, to pick the next.
    QPushButton* AddKeyButton;
    // Changes every variant shares, as --set.
    TOverridesField* FixedField;
    QSpinBox* RunsSpin;
    QLineEdit* SeedEdit;
    QProgressBar* Progress;
    QLabel* StatusLabel;
    QPushButton* StartButton;
    QPushButton* CancelButton;

protected:
    void reject() override;
    void showEvent(QShowEvent* event) override;

private:
    void CreateControls();
    bool ReadFields(TSweepResults& next);
    void RestoreFields();
    void AddKeyClick();
    void KeepFields() const;
    bool Refuse(const QString& why);
    static void Compute(TStudyThread& thread, TSweepResults& computed, int threads);
    void ShowProgress();
    void SweepEnded(const std::string& error);
    void StopSweep();
    void ShowInterrupted(TSweepResults& computed);

    int threadCount = 0;
    std::unique_ptr<TStudyThread> study;
    TStudyTicket ticket;
    // The sweep under way, filled on the study's thread.
    std::shared_ptr<TSweepResults> computing;
    std::shared_ptr<const TSweepResults> results;
    QTimer* progressTimer;
    QTimer* checkTimer;  // a check once the typing pauses
    QElapsedTimer clock;
    int totalRuns = 0;
    bool running = false;
    // The close box was used while the runs went on: close once they end.
    bool closeWhenEnded = false;
    QString errorText;
};
