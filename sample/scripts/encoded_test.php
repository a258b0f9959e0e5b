<?php
// Stands in for the encoded test script: the sample holds no encoded files, so it reports that
// no Loader answered (an encoded script would print the Loader's "major.minor" version).
if (isset($_GET['cmd']) && $_GET['cmd'] === 'version') {
    echo 'no loader';
}
