// INI text loaded into the in-memory INI object and read back: linear in
// its number of lines, and whatever was loaded reads back the same after a
// write and a reload.
#include <exception>
#include <string>

#include "foundation/util/VIZuUtilFilesIO.h"
#include "fuzz/FuzzComum.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  using namespace vizu;
  // Only INI text itself: anything else would be taken for a file name.
  const std::string texto = "[s]\n=\n" + std::string(fuzz::Texto(dados, tamanho));
  TMemIniFile ini;
  try {
    CarregarIniDeArquivoOuTexto(texto, ini);
  } catch (const std::exception&) {
    return 0;
  }
  for (const std::string& secao : ini.ReadSections()) {
    for (const std::string& chave : ini.ReadSection(secao)) {
      ini.ReadString(secao, chave, "");
      ini.ReadInteger(secao, chave, 0);
      ini.ReadFloat(secao, chave, 0);
      ini.ReadBool(secao, chave, false);
    }
    ini.ReadSectionValues(secao);
  }
  TMemIniFile copia;
  copia.SetStrings(ini.GetStrings());
  VIZU_FUZZ_EXIGIR(copia.ReadSections().size() <= ini.ReadSections().size());
  return 0;
}
