# Independent check of a built e-mail: parses the message given as a file
# with python's email package and prints its headers and part tree as JSON.
import email, email.policy, json, sys

msg = email.message_from_bytes(open(sys.argv[1], 'rb').read(), policy=email.policy.default)

def enderecos(nome):
    h = msg.get(nome)
    if h is None:
        return None
    return [{'nome': a.display_name, 'endereco': a.addr_spec} for a in h.addresses]

partes, defeitos = [], [str(d) for d in msg.defects]

def andar(p, nivel):
    defeitos.extend(str(d) for d in p.defects)
    item = {'nivel': nivel, 'tipo': p.get_content_type(), 'disposicao': p.get_content_disposition(),
            'arquivo': p.get_filename(), 'descricao': str(p.get('Content-Description')) if p.get('Content-Description') else None,
            'cid': p.get('Content-ID'), 'codificacao': p.get('Content-Transfer-Encoding'),
            'charset': p.get_content_charset()}
    if p.is_multipart():
        partes.append(item)
        for f in p.iter_parts():
            andar(f, nivel + 1)
        return
    dados = p.get_payload(decode=True)
    item['hex'] = dados.hex()
    if p.get_content_maintype() == 'text' and item['charset']:
        item['texto'] = dados.decode(item['charset'])
    partes.append(item)

andar(msg, 0)
cab = {k: str(msg[k]) for k in ('Subject', 'X-Mailer', 'X-Priority', 'Return-Receipt-To',
                                  'Disposition-Notification-To', 'Organization', 'Date') if msg[k] is not None}
print(json.dumps({'cabecalhos': cab, 'ordem': [k for k in msg.keys()],
                  'from': enderecos('From'), 'to': enderecos('To'), 'cc': enderecos('Cc'),
                  'reply_to': enderecos('Reply-To'), 'partes': partes, 'defeitos': defeitos}))
