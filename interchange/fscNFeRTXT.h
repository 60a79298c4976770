// The NF-e TXT reader: builds documents of the model (TNFe) from the
// pipe-separated TXT interchange form that many shops' systems produce, in
// the layouts 1.10, 2.00, 3.10 and 4.00.
//
// No field is addressed by a fixed column: the position of every field in its
// record is looked up by tag name in the TXT layout table of the file's
// version (ObterLayoutTXT), so one reading routine serves every version. The
// record-to-field mapping is a data table (fscNFeRTXTRegistros.h).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "foundation/base/VIZuDFeException.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "foundation/fiscal/fscConversao.h"
#include "foundation/xml/fscGerador.h"

namespace vizu {

class TNFe;

namespace rtxt {
class TLeituraRegistro;
}

// A TXT file that cannot be read as it stands: a field that does not convert,
// a record that is unknown to the layout or stands before the group it
// belongs to. Linha is the 1-based line of the file (0 when the failure is
// not tied to a line, as for LerCampo called on its own).
class EErroLeituraTXT : public EVIZuException {
 public:
  EErroLeituraTXT(const std::string& msg, int linha) : EVIZuException(msg), Linha(linha) {}
  int Linha = 0;
};

class TNFeRTXT {
 public:
  // The document is filled, not owned; it must outlive the reader.
  explicit TNFeRTXT(TNFe& AOwner);
  TNFeRTXT(const TNFeRTXT&) = delete;
  TNFeRTXT& operator=(const TNFeRTXT&) = delete;
  ~TNFeRTXT();

  TNFe* NFe;
  // The lines of the file; LerTxt replaces each by its prefixed form.
  ListaDeTextos ConteudoArquivo;
  // The layout table of the version being read, each line prefixed.
  ListaDeTextos LayoutArquivoTXT;
  // The prefixed record line being read and its id, upper-cased.
  std::string Registro;
  std::string ID;

  // A file may carry several notes, each opened by its own "A" line. The
  // first goes into NFe; each further one is read aside and, once whole, is
  // copied into the document this function gives (a fresh note of the
  // caller's collection). Unset, a second note is an error.
  std::function<TNFe&()> NovaNota;

  // False when no file exists at the path (the lines stay as they were);
  // otherwise the file's lines replace ConteudoArquivo. A file with a UTF-8
  // or UTF-16 byte-order mark is decoded by it, any other as Windows-1252.
  // Throws EErroDeArquivo when the file exists but cannot be read.
  bool CarregarArquivo(const std::string& CaminhoArquivo);

  // False, with the document untouched, when the lines are not an NF-e TXT
  // file of a known version (no lines, a header other than NOTAFISCAL, a
  // version other than 1.10, 2.00, 3.10 and 4.00). Otherwise reads every note
  // and answers true. Throws EErroLeituraTXT, naming the line, on a record
  // that cannot be read; each note is built aside and handed over only when
  // whole, so the failing note leaves nothing behind (the notes before it
  // stay delivered).
  bool LerTxt();

  // Reads one prefixed record line into the document being filled.
  void LerRegistro(const std::string& ARegistro);

  // The field TAG of the current record converted by its kind: text for
  // tcStr (XML entities decoded, trimmed) and tcEsp (as written), an integer
  // for tcInt and tcInt64, a decimal for tcDe2..tcDe10, a date-time for
  // tcDat, tcDatHor and tcHor. Throws EErroLeituraTXT "Erro ao ler o campo
  // <TAG>. Conteúdo inválido = <text>" when the text does not convert or the
  // kind is another one.
  TValorCampo LerCampo(TfscTipoCampo Tipo, std::string_view TAG);

  // The raw text of field TAG of the current record ("§" + the id when the
  // layout line of the record does not carry the tag).
  std::string RetornarConteudoTag(std::string_view TAG);

  // The position of TAG (whole, between "|" and "¨") in a prefixed layout
  // line: the count of "|" up to the one before it; 0 when absent.
  static int LocalizarPosicaoTAG(std::string_view TAG, std::string_view Conteudo);

 private:
  friend class rtxt::TLeituraRegistro;

  // Loads and prefixes the layout table of a version; false for an unknown
  // version.
  bool CarregarLayout(const std::string& versao);
  // Reads the note whose "A" line is ConteudoArquivo[inicio], up to the line
  // before fim, into the document.
  void LerNota(TNFe& nota, std::size_t inicio, std::size_t fim);
  [[noreturn]] void Falhar(const std::string& mensagem) const;

  TNFe* alvo_ = nullptr;  // the note being read aside by LerTxt (else NFe)
  std::string versaoLayout_;  // version of LayoutArquivoTXT
  // The first layout line of each id of the layout (npos: a group line
  // without fields).
  std::unordered_map<std::string, std::size_t> linhaDoId_;
  int linhaAtual_ = 0;  // 1-based, 0 outside LerTxt
};

}  // namespace vizu
