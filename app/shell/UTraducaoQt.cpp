#include "app/shell/UTraducaoQt.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace vizu {

bool CarregarTraducoesQt() {
  QCoreApplication* aplicacao = QCoreApplication::instance();
  if (aplicacao == nullptr) return false;
  // The translator belongs to the application, so it lives as long as it;
  // its name tells a second call that it is already there.
  static const QString kNome = QStringLiteral("vizu-traducao-qtbase");
  if (aplicacao->findChild<QTranslator*>(kNome, Qt::FindDirectChildrenOnly) != nullptr) return true;
  auto* tradutor = new QTranslator(aplicacao);
  tradutor->setObjectName(kNome);
  if (!tradutor->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete tradutor;
    return false;
  }
  QCoreApplication::installTranslator(tradutor);
  return true;
}

}  // namespace vizu
