-- Trade names of the demo customers, for the title details of the return rows.
UPDATE kevra_fin.cliente SET nome_fantazia = d.nome
  FROM (VALUES (101, 'Bela Vista Confecções'), (102, 'Moda Carioca'), (104, 'Armarinho Curitibano')) AS d (cliente, nome)
 WHERE codigo_cliente = d.cliente;
