// Form base of every screen: a borderless touch window of a fixed design
// size, centred on the screen, with rounded corners, shown modally with a
// modal result, and with the class library's key handling (the form may
// preview keys before its controls; buttons may pass keys to their form).
#pragma once

#include <QColor>
#include <QDialog>
#include <QSize>

class QEventLoop;

// Colours are kept as the class library keeps them: 0x00BBGGRR.
using TColor = int;
constexpr TColor RGBToColor(int r, int g, int b) { return (b << 16) | (g << 8) | r; }
QColor ToQColor(TColor color);
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNavy = 0x800000;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clPurple = 0x800080;
constexpr TColor clBtnFace = 0xEEEEEE;

enum TModalResult {
    mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4,
    mrIgnore = 5, mrYes = 6, mrNo = 7, mrAll = 8
};

class TForm : public QDialog
{
    Q_OBJECT
public:
    explicit TForm(QWidget *parent = nullptr);
    ~TForm() override;

    // Shows the form modally; returns the modal result that ended it
    // (mrCancel when it was closed without one, or the program terminates).
    int ShowModal();
    bool IsShowingModal() const { return m_inModal; }
    // Ends the display with that result (0 counts as mrCancel).
    void done(int result) override;
    // A non-zero result ends a modal display, as in the class library.
    void setModalResult(int result);
    int ModalResult() const { return m_modalResult; }
    // Asks the form to close once the current handler has returned: a screen
    // that hands over to the next one closes itself this way.
    void PostClose();

    // Fixed size of the design; the window cannot be resized by the operator.
    void SetDesignSize(int width, int height);
    void SetHeight(int height);
    // Cuts the window to a rectangle with rounded corners (corner ellipse of
    // the given size, 40x40 normally); 0x0 gives the plain rectangle. The cut
    // follows later size changes.
    void SetRoundedRegion(int ellipseWidth, int ellipseHeight);
    QSize RegionEllipse() const { return m_ellipse; }
    void SetCenterOnScreen(bool on) { m_center = on; }
    void CenterOnScreen();

    // With key preview the form's key handlers run before the focused control's.
    void setKeyPreview(bool on);
    bool KeyPreview() const { return m_keyPreview; }

    // Deliver keys to the form's own window at once, as the operator's
    // keyboard would: PostKey as a key-down only, PostChar as a typed
    // character only; PostText types each character (or sends each as a
    // key-down of its code), then an Enter key-down when asked.
    void PostKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void PostChar(QChar ch);
    void PostText(const QString &text, bool enterAfter, bool asChars);

    // The control of that object name, anywhere on the form.
    QWidget *FindControl(const QString &name) const;

protected:
    // Handlers of the class library's form events. A key handler sets the
    // key to 0 (or the character to QChar()) to swallow it.
    virtual void FormShow() {}
    virtual void FormActivate() {}
    virtual void FormKeyDown(int &key, Qt::KeyboardModifiers modifiers) {}
    virtual void FormKeyPress(QChar &key) {}
    virtual void FormCloseQuery(bool &canClose) {}
    virtual void FormClose() {}

    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool RunKeyHandlers(QObject *receiver, QKeyEvent *event);
    void ApplyRegion();
    void EndModalLoop();
    void RunShowHandlers();

    int m_modalResult = mrNone;
    bool m_inModal = false;
    bool m_ended = false;
    bool m_deferShowHandlers = false;
    QEventLoop *m_loop = nullptr;
    bool m_keyPreview = false;
    bool m_center = true;
    bool m_active = false;
    bool m_resending = false;
    QSize m_ellipse;
    QEvent *m_lastPreviewed = nullptr;
    QObject *m_lastReceiver = nullptr;
};
