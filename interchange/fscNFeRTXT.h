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
#include <vector>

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
// or a record that stands before the group it belongs to. Linha is the 1-based line of the file (0 when the failure is
// not tied to a line, as for LerCampo called on its own).
class EErroLeituraTXT : public EVIZuException {
 public:
  EErroLeituraTXT(const std::string& msg, int linha) : EVIZuException(msg), Linha(linha) {}
  int Linha = 0;
};

// Something of the file that the reading passed over: a record whose id no
// record of the reader knows, a record of another layout, a value the
// document has no place for. The reading goes on; the caller shows these.
struct TAlertaLeituraTXT {
  int Linha = 0;         // 1-based line of the file
  std::string Registro;  // the record id, upper-cased as read
  std::string Mensagem;
  // "Linha <n> (registro <id>): <mensagem>".
  std::string Texto() const;
  bool operator==(const TAlertaLeituraTXT&) const = default;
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
  // What the last LerTxt passed over, in file order (emptied by LerTxt).
  std::vector<TAlertaLeituraTXT> Alertas;

  // A file may carry several notes, each opened by its own "A" line. The
  // first goes into NFe; each further one is read aside and, once whole, is
  // copied into the document this function gives (a fresh note of the
  // caller's collection). Unset, a second note is an error.
  std::function<TNFe&()> NovaNota;

  // False when no file exists at the path (the lines stay as they were);
  // otherwise the file's lines replace ConteudoArquivo. A file with a UTF-8
  // or UTF-16 byte-order mark is decoded by it; one without is UTF-8 when
  // its bytes are valid UTF-8, else Windows-1252. Throws EErroDeArquivo when
  // the file exists but cannot be read.
  bool CarregarArquivo(const std::string& CaminhoArquivo);

  // False, with the document untouched, when the lines are not an NF-e TXT
  // file of a known version (no lines, a header other than NOTAFISCAL, a
  // version other than 1.10, 2.00, 3.10 and 4.00). Otherwise reads every note
  // and answers true. A line whose record id no record knows is passed over,
  // and so is any value the document has no place for: each is one entry of
  // Alertas. Throws EErroLeituraTXT, naming the line, on a record that cannot
  // be read; each note is built aside and handed over only when whole, so
  // the failing note leaves nothing behind (the notes before it stay
  // delivered).
  //
  // Layout 4.00 files are read in the table's field lists and in the later
  // revisions' (B with indIntermed, alone or with the reform's fields; I
  // with cBenef after NCM, indEscala and CNPJFab in I05C; BA19; one-line UA;
  // one YA line per payment with its card and change): what a record's
  // values hold tells which list it follows, never their count alone.
  //
  // Besides the conversions, a line is held to what it must agree with: the
  // B line to the access key of its note's A line (when the A line carries
  // one), an item's vProd to qCom x vUnCom and qTrib x vUnTrib within a cent
  // (from 2.00 on); a line that does not is refused naming its fields. An
  // empty code field that takes the code table's default is an alert naming
  // the value taken. The offsets of dhEmi, dhSaiEnt and dhCont are kept in
  // the document (dEmiFuso ...), so the note is written with them.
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
  void Alertar(const std::string& mensagem);
  // The layout line that the current record follows among those of its id
  // (the table's and the revisions'): of the lines with a place for each of
  // its values, the one in which every value suits its field (a CFOP four
  // digits, a quantity a number, a code one of its list, the key's fields
  // those of the A line's key); among several alike, the one with exactly
  // the fields written. Throws EErroLeituraTXT, naming the candidates (and
  // the first value that suits its field in none of them), when its values
  // suit none or suit several that would read them into different fields.
  // npos when the id has no line with fields.
  std::size_t EscolherLinhaDoLeiaute(const std::string& idLeiaute) const;
  // The tag (upper case, as in the layout table) as the current record's
  // rows spell it.
  std::string NomeDoCampo(std::string_view tagMaiuscula) const;
  // The fields of the access key (state, year and month of issue, model,
  // series, number, emission type, numeric code, check digit) whose values,
  // read in the given fields, disagree with the key of the note's A line:
  // "nNF = 2 (na chave, 000000001), ..."; empty when all agree or the A
  // line carries no key.
  std::string DivergenciasDaChave(const std::vector<std::string>& tags,
                                  const std::vector<std::string_view>& campos) const;
  // Alerts for the values of the current record that no row took.
  void ConferirCamposNaoLidos();

  TNFe* alvo_ = nullptr;  // the note being read aside by LerTxt (else NFe)
  std::string versaoLayout_;  // version of LayoutArquivoTXT
  // The layout lines of each id: the table's first (npos for a group line
  // without fields), then those of the later revisions, with their field
  // counts.
  struct TLinhaDoId {
    std::size_t indice;
    std::size_t campos;
    std::vector<std::string> tags;  // upper case, in field order
  };
  std::unordered_map<std::string, std::vector<TLinhaDoId>> linhasDoId_;
  // The layout line of the current record (npos: none) and the fields of it
  // that the rows asked for.
  std::size_t linhaDoRegistro_ = std::string::npos;
  std::string registroDaLinha_, idDaLinha_;
  std::vector<bool> camposLidos_;
  int linhaAtual_ = 0;  // 1-based, 0 outside LerTxt
  // The 44 digits of the access key the A line of the note gives; empty for
  // a new note (no key, or no valid one: its key is computed when written).
  std::string chaveDaNota_;
};

}  // namespace vizu
