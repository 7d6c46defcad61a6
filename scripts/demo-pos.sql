-- The demo database of the SQL shell: two small point-of-sale tables.
CREATE TABLE pdv (
  id INTEGER PRIMARY KEY,
  nombre VARCHAR(60) NOT NULL,
  ciudad VARCHAR(40),
  canal VARCHAR(20)
);
CREATE TABLE venta (
  id INTEGER PRIMARY KEY,
  pdv_id INTEGER NOT NULL,
  articulo VARCHAR(40) NOT NULL,
  litros DOUBLE NOT NULL
);
INSERT INTO pdv (id, nombre, ciudad, canal) VALUES (1, 'Bar El Puerto', 'Sevilla', 'HORECA');
INSERT INTO pdv (id, nombre, ciudad, canal) VALUES (2, 'Restaurante La Plaza', 'Madrid', 'HORECA');
INSERT INTO pdv (id, nombre, ciudad, canal) VALUES (3, 'Supermercado Norte', 'Bilbao', 'ALIMENTACION');
INSERT INTO venta (id, pdv_id, articulo, litros) VALUES (1, 1, 'Cerveza rubia 33cl', 120.5);
INSERT INTO venta (id, pdv_id, articulo, litros) VALUES (2, 1, 'Cerveza tostada 50cl', 48);
INSERT INTO venta (id, pdv_id, articulo, litros) VALUES (3, 2, 'Agua mineral 1l', 75);
INSERT INTO venta (id, pdv_id, articulo, litros) VALUES (4, 3, 'Cerveza sin alcohol 33cl', 210.25);
