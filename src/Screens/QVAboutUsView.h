#pragma once
// The about panel: the program's version, a link to the agreement text and a
// link to the maker's web page, which opens in the default browser.
#include "QVViewController.h"

#include <QUrl>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QVHoverButton;
namespace Ui { class aboutUs; }

class QVAboutUsView : public QVViewController
{
    Q_OBJECT

public:
    // Opens a web address outside the program; the default hands it to the
    // desktop's browser. Tests put their own in.
    using UrlOpener = std::function<bool(const QUrl &)>;
    // Brings the agreement-text window to the front; the default asks the
    // application delegate for its window.
    using ProtocalOpener = std::function<void()>;

    explicit QVAboutUsView(QWidget *parent = nullptr);
    ~QVAboutUsView() override;

    // The maker's home page, opened unchanged.
    static QUrl companyWebsite();
    static void setUrlOpener(UrlOpener opener);
    static void setProtocalOpener(ProtocalOpener opener);

    // "v" and the program's short version, or "" when it has none.
    static QString versionText(const QString &shortVersion);

    void protocalAction();
    void companyWebsiteAction();
    // Both close the window.
    void sureAction();
    void closeAction();

    QWidget *deskView() const;
    QWidget *lineView() const;
    QPushButton *protocalBtn() const;
    QPushButton *websiteBtn() const;
    QVHoverButton *sureBtn() const;
    QLabel *appVersionLab() const;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    std::unique_ptr<Ui::aboutUs> m_ui;
};
