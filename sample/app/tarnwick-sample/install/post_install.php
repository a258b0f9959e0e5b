<?php
// Post-install script of the sample: creates the visit counter once the files are in place.
$counter = dirname(__DIR__) . '/data/visits.txt';
if (!file_exists($counter)) {
    file_put_contents($counter, '0');
}
echo 'OK';
