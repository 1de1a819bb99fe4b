/*
 * Builds a frameless banner window whose OK click runs the whole update check inside the click
 * handler, before control returns to the event loop. Success closes the dialog through accept(); a
 * false result goes to the replaceable refusal handler instead.
 */
#include <updatecheck/KazrtDialog.h>

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdlib>

#include "UpdateCheck.h"

namespace kazrt {

KazrtDialog::KazrtDialog(std::string packageDir, QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Window), pkg_(std::move(packageDir)) {
  auto* lay = new QVBoxLayout(this);
  auto* banner = new QLabel(this);
  banner->setObjectName(QStringLiteral("c1000"));
  banner->setMinimumSize(653, 120);
  banner->setAutoFillBackground(true);
  banner->setStyleSheet(QStringLiteral("background: #1d3f6e; color: white; font-size: 20px;"));
  banner->setAlignment(Qt::AlignCenter);
  banner->setText(QStringLiteral("Обновление программы тренажера"));
  lay->addWidget(banner);
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setObjectName(QStringLiteral("c1"));
  ok_->setDefault(true);
  lay->addWidget(ok_, 0, Qt::AlignHCenter);
  connect(ok_, &QPushButton::clicked, this, &KazrtDialog::check);
  // Ends the process without returning to exec(); check() calls the handler untested, so a
  // replacement must not be empty.
  onRefusal_ = [] { std::exit(2); };
}

void KazrtDialog::showNotice() {
  showBox(QStringLiteral("Предупреждение"),
          QStringLiteral("После установки обновления подождите - панель обновления закроется автоматически.    "),
          Icon::Information);
}

void KazrtDialog::check() {
  ok_->hide();
  if (UpdateCheck(pkg_).run()) {
    accept();
    return;
  }
  // A handler that returns leaves the dialog open with its button hidden.
  onRefusal_();
}

}  // namespace kazrt
