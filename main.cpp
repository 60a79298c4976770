// vizu: the program. For now it offers only the first-run commands, which
// create the first user and the first issuer (no screen writes them); the
// windows come later.
#include <QCoreApplication>
#include <QStringList>

#include <iostream>

#include "app/UPrimeiroUso.h"

namespace {

const char* const kUso =
    "uso: vizu --criar-usuario NOME\n"
    "          (a senha, de 1 a 6 caracteres, é a primeira linha da entrada padrão)\n"
    "     vizu --criar-emitente CNPJ NOME UF [--ie IE] [--fantasia F] [--municipio CODIGO]\n"
    "                           [--certificado SERIE] [--simples]\n"
    "          (o emitente é criado em homologação)\n"
    "Os arquivos ficam na pasta raiz: $VIZU_ROOT_DIR, senão $XDG_DATA_HOME/vizu, senão ~/.local/share/vizu.\n";

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication aplicacao(argc, argv);
  QStringList argumentos = QCoreApplication::arguments();
  argumentos.removeFirst();
  int codigo = 0;
  if (vizu::ExecutarPrimeiroUso(argumentos, std::cin, std::cout, codigo)) return codigo;
  if (!argumentos.isEmpty()) std::cerr << "vizu: argumento desconhecido: " << argumentos[0].toStdString() << "\n";
  std::cerr << kUso;
  return 2;
}
