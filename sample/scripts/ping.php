<?php
// Ping script of the sample package: the installer finds and tests the install folder with it.
if (isset($_GET['cmd']) && $_GET['cmd'] === 'ping') {
    echo 'pong';
}
